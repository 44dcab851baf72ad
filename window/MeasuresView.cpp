/*
 * Plots the panel's points as lines over the frames of a Run, with a legend and a line of text.
 * Refresh compares the panel's clear and point counts with those of the last paint, then asks for
 * a repaint at once or leaves it to a single-shot timer. paintEvent records both counts and
 * restarts the clock Refresh reads, so a paint Qt asks for by itself counts as well.
 */
#include "MeasuresView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "FormLook.h"
#include "form/MeasuresPanel.h"

namespace quorvale {
namespace {

// The page's colors for the panel's lines, by name; black for a measure without one.
QColor LineColor(const std::string& name)
{
    if (name == "similar") return QColor(0x1f, 0x5f, 0xa8);
    if (name == "unhappy") return QColor(0xc0, 0x39, 0x2b);
    if (name == "moved") return QColor(0x6b, 0x6b, 0x6b);
    return Qt::black;
}

constexpr int kTextHeight = 20;

} // namespace

MeasuresView::MeasuresView(const MeasuresPanel& panel, QWidget* parent)
    : QWidget(parent)
    , panel_(panel)
{
    setObjectName("MeasuresPlot");
    // Qt no longer erases the background, so paintEvent must fill the whole rectangle.
    // TForm1::paintEvent also leaves a visible child with this attribute out of the area that
    // makes a repaint whole.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Measures over the frames of the Run: similar, unhappy, and the share of agents that moved");
    later_.setSingleShot(true);
    connect(&later_, &QTimer::timeout, this, [this] { update(); });
}

void MeasuresView::Refresh()
{
    constexpr int kEveryMs = 125;
    // The point count alone would miss a clear followed by equally many new points.
    if (panel_.Cleared() == shownCleared_ && panel_.Count() == shownCount_) return;
    const qint64 since = sincePainted_.isValid() ? sincePainted_.elapsed() : kEveryMs;
    if (since >= kEveryMs) update();
    else if (!later_.isActive()) later_.start(int(kEveryMs - since));
}

QString MeasuresView::Text() const { return QString::fromStdString(panel_.Text()); }

void MeasuresView::paintEvent(QPaintEvent*)
{
    sincePainted_.restart();
    shownCleared_ = panel_.Cleared();
    shownCount_ = panel_.Count();
    QPainter g(this);
    g.fillRect(rect(), kFormQColor);
    const int legend = std::min(150, width() / 3);
    const int left = 40, right = width() - legend, top = 10, bottom = height() - kTextHeight - 24;
    if (right <= left || bottom <= top) return;
    g.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::white);
    g.setPen(QColor(0x80, 0x80, 0x80));
    g.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    g.setFont(FormFont());
    for (const double v : { 0.0, 0.5, 1.0 }) {
        // y grows downward: with top 10 and bottom 146, the value 0.5 lands at 78.
        const int y = int(std::lround(bottom - v * (bottom - top)));
        g.setPen(QColor(0xe2, 0xe2, 0xe2));
        g.drawLine(left + 1, y, right - 1, y);
        g.setPen(Qt::black);
        g.drawText(QRect(0, y - 8, left - 4, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    const std::vector<std::string> columns = MeasuresPanel::Columns();
    const std::size_t stride = MeasuresPanel::kStride, count = panel_.Count();
    const std::vector<double>& p = panel_.Points();
    if (count > 0) {
        // Points lie row after row, the frame in column 0. The minimum span of 10 avoids dividing
        // by zero when there is one point.
        const double first = p[0], last = p[(count - 1) * stride], span = std::max(last - first, 10.0);
        const auto x = [&](double frame) { return left + (frame - first) / span * (right - left); };
        g.setPen(Qt::black);
        g.drawText(QRect(left - 40, bottom + 4, 80, 16), Qt::AlignCenter, "frame " + QString::number(std::int64_t(first)));
        g.drawText(QRect(right - 40, bottom + 4, 80, 16), Qt::AlignCenter, QString::number(std::int64_t(first + span)));
        g.setRenderHint(QPainter::Antialiasing);
        for (std::size_t k = 1; k < stride; ++k) {
            QPainterPath line;
            bool started = false;
            for (std::size_t i = 0; i < count; ++i) {
                const double v = p[i * stride + k];
                // Comparisons with NaN are false, so v < 0 would let it through. A skipped point
                // leaves no gap: the line joins its neighbors.
                if (!(v >= 0)) continue; // not measured (NaN), or no frame made it (-1)
                const QPointF at(x(p[i * stride]), bottom - v * (bottom - top));
                if (started) line.lineTo(at);
                else line.moveTo(at);
                started = true;
            }
            g.setPen(QPen(LineColor(columns[k]), 1.5));
            g.drawPath(line);
        }
        g.setRenderHint(QPainter::Antialiasing, false);
    }
    for (std::size_t k = 1; k < stride; ++k) {
        const int y = top + 8 + 20 * int(k - 1);
        g.fillRect(right + 16, y, 12, 3, LineColor(columns[k]));
        g.setPen(Qt::black);
        g.drawText(QRect(right + 34, y - 6, legend - 36, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(columns[k]));
    }
    g.drawText(QRect(8, height() - kTextHeight, width() - 16, kTextHeight), Qt::AlignLeft | Qt::AlignVCenter, Text());
}

} // namespace quorvale
