#pragma once

class QLineEdit;

namespace survey {

/// Marks an entry that a Profile Scan refused: a light pink background (its text stays as readable as
/// before) and an accessible description saying so, until its text changes. Marking a marked entry again
/// changes nothing.
void markRefusedEntry(QLineEdit& entry);

/// Whether the entry carries the refused mark.
bool isMarkedRefused(const QLineEdit& entry);

} // namespace survey
