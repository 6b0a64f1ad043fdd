#pragma once

class QUrl;

namespace survey {

/// Asks the desktop to open `url` (a web page in the browser, a folder in the file manager, a file in its
/// viewer). False when nothing took it: no opener could be started, or the desktop's opener said that it
/// has no program for it. An opener still busy after a moment counts as having taken it, and what it
/// starts outlives the form.
bool openOnDesktop(const QUrl& url);

} // namespace survey
