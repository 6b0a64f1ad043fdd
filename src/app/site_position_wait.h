#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <memory>

#include "app/status_line.h"

namespace survey {

/// A wait for the site position that runs beside the form, which stays live meanwhile ("Use GNSS
/// position"). When a fix comes it fills the Latitude and Longitude entries.
class SitePositionWait {
public:
    virtual ~SitePositionWait() = default;
    /// Starts a wait and says so; does nothing while one runs.
    virtual void start() = 0;
    /// Whether a wait runs.
    virtual bool waiting() const = 0;
};

/// Where a wait puts what it finds: the two entries, and the words for the status line. `say` is called
/// when the wait starts, as it counts down (Working), and once when it ends (Success or Failure), after
/// `waiting()` has turned false.
struct SitePositionTargets {
    QLineEdit* latitude = nullptr;
    QLineEdit* longitude = nullptr;
    std::function<void(const QString& text, StatusLine::Look look)> say;
};

/// Makes the form's wait for the site position.
using SitePositionWaitFactory = std::function<std::unique_ptr<SitePositionWait>(SitePositionTargets targets)>;

} // namespace survey
