#pragma once

#include <hpdf.h>

#include "report/pdf_image.h"

namespace survey {

/// An image object of `doc` whose stream holds the already filtered and compressed samples of `image` under
/// a /FlateDecode filter with a PNG predictor, so the PDF library does not compress them a second time.
/// Returns null when the library fails; HPDF_GetError then tells why.
HPDF_Image loadFlateImage(HPDF_Doc doc, const FlateImage& image);

} // namespace survey
