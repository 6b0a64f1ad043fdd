#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/action_job.h"
#include "app/status_line.h"

namespace survey {

/// A wait for the site position that runs as a job beside the form, which stays live meanwhile ("Use GNSS
/// position"). The window runs the job it hands out and gives it back its end; when the end brings a fix it
/// fills the Latitude and Longitude entries.
class SitePositionWait {
public:
    virtual ~SitePositionWait() = default;
    /// Takes the wait's request on the window thread (where the position comes from, the entries as they
    /// are) and says that the wait begins. Returns the job that waits for the position, or nothing, having
    /// said why, when there is no source to wait on.
    virtual std::optional<ActionJob::Body> begin() = 0;
    /// Hears how that job ended, on the window thread: fills the entries from its fix or says why there is
    /// none.
    virtual void ended(const JobEnd& end) = 0;
};

/// Where a wait puts what it finds: the two entries, and the words for the status line. `say` is called
/// when the wait begins, as it counts down (Working), and once when it has ended (Success or Failure).
struct SitePositionTargets {
    QLineEdit* latitude = nullptr;
    QLineEdit* longitude = nullptr;
    std::function<void(const QString& text, StatusLine::Look look)> say;
};

/// Makes the form's wait for the site position.
using SitePositionWaitFactory = std::function<std::unique_ptr<SitePositionWait>(SitePositionTargets targets)>;

} // namespace survey
