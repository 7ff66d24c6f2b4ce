/*
 * Lays out and paints line charts, then writes a row of them into one PNG. draw() cuts the title
 * and margins off its area, and the plot rectangle that is left goes to every later step, so that
 * grid, curves and legend agree on where a value lies. xPosition() and yPosition() are the shared
 * mapping from data to pixels, and legendBox() serves both to reserve room for the legend and to
 * paint it. Nothing is cached: series and legend placement are read afresh at each draw.
 */
#include "Chart.h"

#include "looks/Palette.h"

#include <cmath>

namespace
{
// On a logarithmic axis the value and both limits must be above zero, since log10 has no finite
// result otherwise.
double axisValue (const Chart::Axis& axis, double value)
{
    return axis.logarithmic ? std::log10 (value) : value;
}
} // namespace

juce::Colour Chart::seriesColour (int index)
{
    static const juce::Colour colours[] = {accentColour,
                                           juce::Colour (0xffff8a3d),
                                           juce::Colour (0xff5ad17a),
                                           juce::Colour (0xffe85d75),
                                           juce::Colour (0xffc792ea),
                                           juce::Colour (0xfff2d45c),
                                           juce::Colour (0xff4fd1d9),
                                           juce::Colour (0xff9fb4ff),
                                           juce::Colour (0xffb5e86f),
                                           juce::Colour (0xffff9ad5)};
    // Wraps around after the last colour, so index 10 gives the accent again.
    return colours[(size_t) index % std::size (colours)];
}

float Chart::xPosition (double value, juce::Rectangle<float> plot) const
{
    const auto low = axisValue (xAxis, xAxis.minimum), high = axisValue (xAxis, xAxis.maximum);
    // The share of the axis is taken after the logarithm: on 20 to 20000, the value 200 lies (2.3
    // - 1.3) / (4.3 - 1.3) = 1/3 of the way across. Values beyond the limits are not clamped and
    // fall outside the plot. The limits must differ.
    return plot.getX() + (float) ((axisValue (xAxis, value) - low) / (high - low)) * plot.getWidth();
}

float Chart::yPosition (double value, juce::Rectangle<float> plot) const
{
    // Clamping puts values beyond the axis on the plot's edge; drawSeries() relies on this where a
    // curve crosses the lower limit.
    const auto clamped = juce::jlimit (yAxis.minimum, yAxis.maximum, value);
    // Measured up from the bottom because pixel rows count downwards: on -60 to 0, the value -15
    // lies at 0.75 of the height.
    return plot.getBottom() -
           (float) ((clamped - yAxis.minimum) / (yAxis.maximum - yAxis.minimum)) * plot.getHeight();
}

juce::Rectangle<float> Chart::legendBox (juce::Rectangle<float> plot, const juce::Font& font) const
{
    auto textWidth = 0.0f;
    for (const auto& series : lines)
        textWidth = std::max (textWidth, font.getStringWidthFloat (series.name));

    // The 60 holds the padding, the colour bar and its gap beside the widest name; the height is
    // one row of 1.4 text heights per series plus 4 above and below. Three series at text height
    // 20 give 3 * 28 + 8 = 92.
    juce::Rectangle<float> box (textWidth + 60.0f, font.getHeight() * 1.4f * (float) lines.size() + 8.0f);
    const auto onRight = legendCorner == LegendCorner::topRight || legendCorner == LegendCorner::bottomRight;
    const auto atBottom = legendCorner == LegendCorner::bottomLeft ||
                          legendCorner == LegendCorner::bottomCentre ||
                          legendCorner == LegendCorner::bottomRight;
    // The centred and outside placements first get the left position here, and their x is replaced
    // below.
    box.setPosition (onRight ? plot.getRight() - box.getWidth() - 10.0f : plot.getX() + 10.0f,
                     atBottom ? plot.getBottom() - box.getHeight() - 10.0f : plot.getY() + 10.0f);
    if (legendCorner == LegendCorner::bottomCentre)
        box.setX (plot.getCentreX() - box.getWidth() * 0.5f);
    if (legendCorner == LegendCorner::outsideRight)
        box.setX (plot.getRight() + 16.0f);
    return box;
}

void Chart::draw (juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font) const
{
    const auto textHeight = font.getHeight();

    g.setFont (font.withHeight (textHeight * 1.25f).boldened());
    g.setColour (foregroundColour);
    g.drawText (title, area.removeFromTop (textHeight * 2.2f), juce::Justification::centred);

    // The margins scale with the font: at height 20, 90 on the left for the tick texts and the
    // turned label, and 64 below.
    auto plot = area.withTrimmedLeft (textHeight * 4.5f).withTrimmedBottom (textHeight * 3.2f).reduced (4.0f);
    // The box's width depends only on the names and the font, so it can be asked for before the
    // plot is narrowed. The same 16 is the gap in legendBox(), which puts the box exactly into the
    // strip freed here.
    if (legendCorner == LegendCorner::outsideRight)
        plot.removeFromRight (legendBox (plot, font).getWidth() + 16.0f);
    g.setFont (font);

    // Painting order matters: the curves cover the grid, and the legend covers the curves.
    drawGrid (g, plot, textHeight);
    drawAxisLabels (g, area, plot, textHeight);
    drawSeries (g, plot);
    drawLegend (g, plot, font);
}

// The grid lines at the ticks, their labels, and the plot's frame.
void Chart::drawGrid (juce::Graphics& g, juce::Rectangle<float> plot, float textHeight) const
{
    const auto foreground = foregroundColour;
    for (const auto tick : xAxis.ticks)
    {
        const auto x = xPosition (tick, plot);
        g.setColour (foreground.withAlpha (0.12f));
        g.drawVerticalLine ((int) std::round (x), plot.getY(), plot.getBottom());
        g.setColour (foreground.withAlpha (0.8f));
        // The wide box is centred on the tick, so the text stays centred under its line whatever
        // its length.
        g.drawText (xAxis.tickText (tick),
                    juce::Rectangle<float> (x - 80.0f, plot.getBottom() + 4.0f, 160.0f, textHeight),
                    juce::Justification::centredTop);
    }
    for (const auto tick : yAxis.ticks)
    {
        const auto y = yPosition (tick, plot);
        g.setColour (foreground.withAlpha (0.12f));
        g.drawHorizontalLine ((int) std::round (y), plot.getX(), plot.getRight());
        g.setColour (foreground.withAlpha (0.8f));
        // The box ends 6 pixels left of the plot, and its right justification lines the texts up
        // there.
        g.drawText (yAxis.tickText (tick),
                    juce::Rectangle<float> (plot.getX() - 64.0f, y - textHeight * 0.5f, 58.0f, textHeight),
                    juce::Justification::centredRight);
    }

    g.setColour (foreground.withAlpha (0.5f));
    g.drawRect (plot, 1.0f);
}

// Each axis's label: below the plot, and turned along its left side.
void Chart::drawAxisLabels (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> plot,
                            float textHeight) const
{
    g.setColour (foregroundColour);
    g.drawText (xAxis.label,
                juce::Rectangle<float> (plot.getX(), plot.getBottom() + textHeight * 1.5f, plot.getWidth(),
                                        textHeight * 1.4f),
                juce::Justification::centred);
    {
        // Keeps the rotation from reaching whatever is drawn after the label.
        juce::Graphics::ScopedSaveState state (g);
        const auto centre = juce::Point<float> (area.getX() + textHeight * 0.9f, plot.getCentreY());
        g.addTransform (
            juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        // Laid out as if unturned: as wide as the plot is high and centred on the pivot, so the
        // quarter turn makes it span the plot's height.
        g.drawText (yAxis.label,
                    juce::Rectangle<float> (centre.x - plot.getHeight() * 0.5f, centre.y - textHeight * 0.7f,
                                            plot.getHeight(), textHeight * 1.4f),
                    juce::Justification::centred);
    }
}

// The data, clipped to the plot.
void Chart::drawSeries (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // The clip must end with this method, or a legend beside the plot would not be painted.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plot.toNearestInt());
    for (const auto& series : lines)
    {
        // Stretches below the axis are left out rather than drawn along its edge.
        const auto position = [&] (const measurements::Point& point)
        { return juce::Point<float> (xPosition (point.x, plot), yPosition (point.y, plot)); };
        juce::Path path;
        auto drawing = false;
        // Works on pairs of neighbours; starting at 1 means that a series with no point or a
        // single one yields no line.
        for (size_t i = 1; i < series.points.size(); ++i)
        {
            const auto& from = series.points[i - 1];
            const auto& to = series.points[i];
            // Only a pair with both ends below is skipped. With a minimum of -100 and values -120,
            // -110, -90, the first pair is left out and the second is drawn from the bottom edge,
            // where -110 is clamped, up to -90.
            if (from.y < yAxis.minimum && to.y < yAxis.minimum)
            {
                drawing = false;
                continue;
            }
            // After a gap the path starts anew, so the stretches on either side are not joined.
            if (!drawing)
                path.startNewSubPath (position (from));
            path.lineTo (position (to));
            drawing = true;
        }
        g.setColour (series.colour);
        // Markers are drawn for points below the axis too, on its edge, and lie under the line
        // stroked afterwards.
        if (series.markers)
            for (const auto& point : series.points)
                g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (position (point)));
        g.setColour (series.colour);
        g.strokePath (
            path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void Chart::drawLegend (juce::Graphics& g, juce::Rectangle<float> plot, const juce::Font& font) const
{
    const auto textHeight = font.getHeight();
    const auto box = legendBox (plot, font);
    const auto rowHeight = textHeight * 1.4f;
    g.setColour (backgroundColour.withAlpha (0.85f));
    g.fillRoundedRectangle (box, 4.0f);

    // The insets match the padding counted in legendBox(), so the rows fill the box exactly.
    auto row = box.reduced (8.0f, 4.0f).withHeight (rowHeight);
    for (const auto& series : lines)
    {
        g.setColour (series.colour);
        g.fillRect (row.getX(), row.getCentreY() - 1.5f, 22.0f, 3.0f);
        g.setColour (foregroundColour);
        g.drawText (series.name, row.withTrimmedLeft (30.0f), juce::Justification::centredLeft);
        row.translate (0.0f, rowHeight);
    }
}

bool writeChartsPng (const juce::File& file, const std::vector<const Chart*>& charts, int width, int height,
                     const juce::Font& font)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (backgroundColour);
        auto area = image.getBounds().toFloat().reduced (16.0f);
        // Worked out before the loop because removeFromLeft() shrinks the area: two charts in a
        // 1632 wide image get 800 each, less 8 on either side.
        const auto each = area.getWidth() / (float) charts.size();
        for (const auto* chart : charts)
            chart->draw (g, area.removeFromLeft (each).reduced (8.0f, 0.0f), font);
    }

    // An output stream on an existing file would append to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // False if the file cannot be opened or the encoding fails; the old file is gone by then.
    return stream != nullptr && juce::PNGImageFormat().writeImageToStream (image, *stream);
}
