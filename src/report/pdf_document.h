#pragma once

#include "report/page_flow_document.h"

namespace survey {

/// The survey report's document: the page flow with the report's page hooks.
/// Content starts at x 10, y 30 on every page; every page ends with "Page n/{nb}" centred near the bottom.
class PDF : public PageFlowDocument {
public:
    explicit PDF(TextFonts fonts = TextFonts::core) : PageFlowDocument(fonts) {}

protected:
    /// Selects Arial bold 15 and moves the cursor to x 10, y 30 without drawing anything.
    void header() override;
    /// Prints "Page " + the page number + "/{nb}" in Arial italic 8, centred across the margins at y 282.
    void footer() override;
};

} // namespace survey
