/*
 * Keeps one record for the whole program, made on first use and reset in place.
 */
#include "toolbox/EditorChanges.h"

namespace tormelle {

EditorChanges& editorChanges()
{
    static EditorChanges changes;
    return changes;
}

void resetEditorChanges() { editorChanges() = EditorChanges{}; }

}  // namespace tormelle
