// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageRecorder.h"

#include "Error.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace qd {

namespace {

// Paint engine that turns what QPainter sends it into DrawnItem entries: text and rectangles are
// appended to a list, other shapes are dropped. It owns neither the list nor the page counter, so
// both must outlive it.
class RecordingEngine : public QPaintEngine {
public:
    // The page is held by reference because print's new-page callback raises it while drawing goes
    // on; a copy would stamp every item with page 1.
    RecordingEngine(std::vector<DrawnItem> &items, const int &page)
        : QPaintEngine(AllFeatures), m_items(items), m_page(page)
    {
    }

    bool begin(QPaintDevice *device) override
    {
        m_device = device;
        return true;
    }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    Type type() const override { return User; }
    // Lines (the heading's underline), paths and polygons are not looked at.
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        // Position and size start at zero here and are filled in below, once the font has been
        // measured against the device.
        DrawnItem item{DrawnItem::Text, textItem.text(), painter()->font(), {}, 0, 0, {}, painter()->pen().widthF(),
                       painter()->brush(), m_page};
        const QFontMetricsF metrics(item.font, m_device);
        // QPainter hands over the baseline point. With a baseline at y 100 and an ascent of 40,
        // the recorded top is 60.
        item.topLeft = p - QPointF(0, metrics.ascent());
        item.height = metrics.height();
        item.width = metrics.horizontalAdvance(item.text);
        m_items.push_back(item);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_items.push_back({DrawnItem::Rect, {}, painter()->font(), {}, 0, 0, rects[i], painter()->pen().widthF(),
                               painter()->brush(), m_page});
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // The cast picks the QRectF overload, so this call does not recurse.
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }

private:
    std::vector<DrawnItem> &m_items;
    const int &m_page;
    QPaintDevice *m_device = nullptr;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(std::vector<DrawnItem> &items, const int &page) : m_engine(items, page) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return PageRecorder::Width;
        case PdmHeight: return PageRecorder::Height;
        // Millimetres from dots at 300 dpi, multiplied before dividing to stay in integers: 2400 *
        // 254 / 3000 gives 203, and the height gives 279.
        case PdmWidthMM: return PageRecorder::Width * 254 / 3000;
        case PdmHeightMM: return PageRecorder::Height * 254 / 3000;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 300;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // Mutable because paintEngine() is const yet must return a pointer to a non-const engine.
    mutable RecordingEngine m_engine;
};

} // namespace

void PageRecorder::print(const Drawer &draw)
{
    // Thrown before anything is reset, so the counts and items of the previous document stay as
    // they were.
    if (!unusable.isEmpty())
        throw QuilldayError(unusable);
    ++documents;
    items.clear();
    pages = 1;
    // The device is declared before the painter, so the painter is destroyed first and ends its
    // work while the engine still exists.
    RecordingDevice device(items, pages);
    QPainter painter(&device);
    draw(painter, [this] { ++pages; });
}

} // namespace qd
