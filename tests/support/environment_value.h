#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>

namespace survey::testing {

/// Gives the environment variable `name` the value `value` for the lifetime of the object, then the value
/// it had before (or none).
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::string& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            previous_ = qgetenv(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~EnvironmentValue() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

} // namespace survey::testing
