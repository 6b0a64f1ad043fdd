/*
 * Puts a blank band atop each page and a centred page number at its foot.
 */
#include "pdf_document.h"

#include <string>

namespace survey {

void PDF::header() {
    setFont("Arial", "B", 15);
    cell(10, 0);
    ln(20);
}

void PDF::footer() {
    setY(-15);
    setFont("Arial", "I", 8);
    cell(0, 10, "Page " + std::to_string(pageNo()) + "/{nb}", false, Align::Centre);
}

} // namespace survey
