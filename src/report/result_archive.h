#pragma once

#include <string>

namespace survey {

/// Packs the customer folder `customer` (relative to the working folder) into its archive
/// (CustomerFiles::archive) beside it, replacing any earlier archive of that name.
///
/// The folder is walked top-down and depth-first in the order the file system lists entries: each folder's
/// entry ("name/"), then the files directly inside it, then its subfolders. Every entry is stored (method 0)
/// with its CRC and sizes in the local header, its local modification time in the MS-DOS form and in UTC
/// (the extended-timestamp extra field, in both headers) and its mode bits; names are
/// relative to the working folder. Symbolic links inside the folder are stored as links (their target text,
/// mode S_IFLNK), never followed; sockets, pipes and device files are skipped.
///
/// The archive is written to a temporary file beside it and renamed over the old one only when complete, so a
/// failure leaves an existing archive unchanged and no partial archive behind. Nothing inside the customer
/// folder is written, moved or deleted. An archive that replaces an earlier one keeps its permission bits;
/// either way it is no more open to others than the customer folder (on POSIX systems). The walk keeps its
/// pending folders in a list rather than on the call stack, so any depth of tree fits a small stack.
///
/// Throws std::runtime_error when the name is not a clean relative path (empty, absolute, with "." or ".."
/// segments or a trailing "/"), when a name in the tree is not valid UTF-8, when anything in the tree cannot
/// be read, or when the archive cannot be written or put in place (for example a folder of that name).
void zipCustomerFolder(const std::string& customer);

} // namespace survey
