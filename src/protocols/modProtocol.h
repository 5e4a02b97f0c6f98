#pragma once
// Showing one cycle protocol file in the protocol viewer: the file is read into the shared records
// and the curve, result, envelope and clinch displays draw it into the viewer's graph and tabs.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Shows the cycle protocol file at path in the loaded protocol viewer frmProtocol (nothing without
/// it). Device slot 0 receives the protocol's program; intCurrentDevice becomes 0. A display step that
/// fails stops the later ones. A file the reader rejects (no program number, or a check value that is
/// no number) does not leave the previous protocol on screen: the shown data are reset, the display
/// runs on that and the file signature is emptied. An empty path counts as such a file (it never
/// opens the file dialog). The mouse pointer is the default afterwards on every path; a run-time error
/// of a step without a trap of its own passes on to the caller. A rejected file that a path names
/// (empty, foreign or damaged) is said to be no protocol in a message that names it, and gives -1;
/// otherwise the result is 0. The second argument has no effect.
int16_t fkt_ProtocolLoadAndShow(QString& path, bool unused = false);

/// "The file '%%' is no measurement protocol." with the file's name.
QString ProtocolNotAProtocolText(const QString& path);

}  // namespace tormelle
