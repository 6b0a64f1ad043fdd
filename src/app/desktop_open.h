#pragma once

#include <functional>

class QUrl;

namespace survey {

/// Called, on the thread that asked, when nothing on the desktop took an address.
using NothingOpened = std::function<void()>;

/// Asks the desktop to open `url` (a web page in the browser, a folder in the file manager, a file in its
/// viewer) and returns at once. Calls `nothingOpened` later, on the calling thread's event loop (or at once),
/// when nothing took it: no opener could be started, or the desktop's opener said soon after that it has
/// no program for it. An opener still busy after a moment counts as having taken it, and what it starts
/// outlives the form.
void openOnDesktop(const QUrl& url, NothingOpened nothingOpened);

} // namespace survey
