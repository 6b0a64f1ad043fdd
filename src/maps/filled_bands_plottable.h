/*
 * Declares a plot layer that owns its polygons and colours and reports the axis ranges it was
 * given instead of measuring the polygons. It takes no part in selection and draws no legend icon.
 */
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "geometry/contour_bands.h"

namespace survey {

/// A plottable that fills band polygons given in plot coordinates, each band as paintBand paints it.
class FilledBandsPlottable : public QCPAbstractPlottable {
public:
    FilledBandsPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis, std::vector<std::vector<Polygon>> bands,
                         std::vector<QColor> colours, QCPRange keyRange, QCPRange valueRange);

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // Indexed by band, in step with `colours_`; a band without a colour, or a colour without a
    // band, is not drawn.
    std::vector<std::vector<Polygon>> bands_;
    std::vector<QColor> colours_;
    QCPRange keyRange_;
    QCPRange valueRange_;
};

} // namespace survey
