#include "customer_files.h"

#include <stdexcept>

#include "core/utf8_path.h"

namespace survey {

std::filesystem::path workingFolderReport() {
    return "profile.pdf";
}

CustomerFiles::CustomerFiles(std::string customer, std::filesystem::path workingFolder)
    : customer_(std::move(customer)), folder_(customer_), workingFolder_(std::move(workingFolder)) {}

std::optional<CustomerFiles> CustomerFiles::ofRecord(const SurveyState& state) {
    if (!state.customer || !state.customerFolder)
        return std::nullopt;
    CustomerFiles files(*state.customer);
    files.folder_ = *state.customerFolder;
    return files;
}

std::string CustomerFiles::imageName(int number) {
    if (number < 1 || number > imageCount)
        throw std::out_of_range("there is no image " + std::to_string(number) + " of a scan");
    return std::to_string(number) + ".png";
}

std::array<std::string, 2 + CustomerFiles::imageCount> CustomerFiles::folderOutputNames() const {
    return {dataFileName(), imageName(1), imageName(2), imageName(3), imageName(4), reportName()};
}

std::filesystem::path CustomerFiles::folder() const {
    return workingFolder_ / pathFromUtf8(folder_);
}

std::filesystem::path CustomerFiles::inFolder(const std::string& name) const {
    return workingFolder_ / pathFromUtf8(textInFolder(name));
}

std::filesystem::path CustomerFiles::archive() const {
    return workingFolder_ / pathFromUtf8(archiveName());
}

std::filesystem::path CustomerFiles::lock() const {
    return lockFilePath(workingFolder_, customer_);
}

std::array<std::pair<std::filesystem::path, std::string>, 3 + CustomerFiles::imageCount>
CustomerFiles::outputs() const {
    const std::array<std::string, 2 + imageCount> inside = folderOutputNames();
    std::array<std::pair<std::filesystem::path, std::string>, 3 + imageCount> all;
    for (std::size_t k = 0; k < inside.size(); ++k)
        all[k] = {folder(), inside[k]};
    all.back() = {workingFolder_.empty() ? std::filesystem::path(".") : workingFolder_, archiveName()};
    return all;
}

} // namespace survey
