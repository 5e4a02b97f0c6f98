#pragma once
// What the two password dialogs share: a text box that shows "*" for every character, and the fixed
// picture of the dialogs.

#include <QPixmap>

class QLineEdit;

namespace tormelle {

/// Makes the box show "*" for every character typed.
void SetPasswordBox(QLineEdit* box);
/// The picture of the password dialogs (a padlock), size × size pixels.
QPixmap PasswordPicture(int size);

}  // namespace tormelle
