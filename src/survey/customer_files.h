#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_system.h"
#include "survey/survey_state.h"

// The layout of one customer's files in the working folder. The customer folder is named exactly as the
// customer, and what a scan writes is named after the customer too:
//
//   <customer>/                 the customer folder
//   <customer>/<customer>.csv   the profile data file
//   <customer>/1.png … 4.png    the four map images, in the order they are written
//   <customer>/<customer>.pdf   the survey report
//   <customer>.zip              the archive, beside the folder
//   .<customer>.lock            the lock of a running scan, beside the folder
//
// The record of a scan keeps the folder it worked in (`SurveyState::customerFolder`, the customer name as
// the folder step took it); the files inside are found there. Each output is written through a temporary
// beside it, ".<name>.tmp-XXXXXX" (core/file_system.h). Paths inside the folder join the folder, "/" and the
// file name, the same on every platform, so that the texts that name them read the same everywhere.

namespace survey {

/// The report Send Report mails from the working folder when no scan has written one: "profile.pdf".
std::filesystem::path workingFolderReport();

/// Every name of one customer's files, relative to the working folder they were made for.
class CustomerFiles {
public:
    /// How many images a scan draws: 1.png to imageCount.png.
    static constexpr int imageCount = 4;

    /// Bytes the longest file name derived from a customer name adds to it: the temporary of the data
    /// file, "." + customer + ".csv" + ".tmp-XXXXXX" (the report's and the archive's are as long, the
    /// lock's shorter).
    static constexpr std::size_t longestNameExtra = std::string_view(".csv").size() + temporaryNameExtra;

    /// Characters the longest archive entry path adds to twice the customer name: "<customer>/" +
    /// "<customer>.csv" (the report's path is as long).
    static constexpr std::size_t longestEntryPathExtra = 1 + std::string_view(".csv").size();

    /// The files of `customer`, taken as typed (no trimming, no replacement), in `workingFolder` (empty:
    /// the current folder, so that every path is relative).
    explicit CustomerFiles(std::string customer, std::filesystem::path workingFolder = {});

    /// The files of the scan `state` records: its customer's, in its customer folder; nothing until a
    /// scan has set both.
    static std::optional<CustomerFiles> ofRecord(const SurveyState& state);

    const std::string& customer() const { return customer_; }

    /// The bare names of the files in the folder and beside it.
    std::string dataFileName() const { return customer_ + ".csv"; }
    /// "1.png" to "4.png", for `number` from 1 to imageCount.
    static std::string imageName(int number);
    std::string reportName() const { return customer_ + ".pdf"; }
    std::string archiveName() const { return customer_ + ".zip"; }

    /// What a scan writes in the folder, in the order it writes them: the data file, the four images and
    /// the report.
    std::array<std::string, 2 + imageCount> folderOutputNames() const;

    /// The text of the path of `name` inside the folder ("Acme/Acme.pdf"), for messages.
    std::string textInFolder(const std::string& name) const { return folder_ + "/" + name; }

    std::filesystem::path folder() const;
    /// The file `name` in the folder.
    std::filesystem::path inFolder(const std::string& name) const;
    std::filesystem::path dataFile() const { return inFolder(dataFileName()); }
    std::filesystem::path image(int number) const { return inFolder(imageName(number)); }
    std::filesystem::path report() const { return inFolder(reportName()); }
    std::filesystem::path archive() const;
    /// The lock file a scan of this customer holds, beside the folder.
    std::filesystem::path lock() const;

    /// The folder each output of a scan lies in, with its name: those of folderOutputNames, then the
    /// archive beside the folder. Only temporaries of these names are the scan's own.
    std::array<std::pair<std::filesystem::path, std::string>, 3 + imageCount> outputs() const;

private:
    std::string customer_;
    std::string folder_;
    std::filesystem::path workingFolder_;
};

} // namespace survey
