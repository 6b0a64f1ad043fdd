#pragma once

#include <hpdf.h>

#include "report/pdf_image.h"

namespace survey {

/// An image object of `doc` whose stream holds the already compressed samples of `image` under a
/// /FlateDecode filter, so the PDF library does not compress them a second time at its own fixed level.
/// The object reads like one the library makes itself from raw RGB samples with image compression on.
/// Returns null when the library fails; HPDF_GetError then tells why.
HPDF_Image loadFlateImage(HPDF_Doc doc, const FlateImage& image);

} // namespace survey
