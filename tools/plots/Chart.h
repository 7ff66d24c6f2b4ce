#pragma once

#include "Measurements.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// A line chart in the plug-in's colours: title, axes with units, grid, legend.
class Chart
{
public:
    struct Axis
    {
        juce::String label;
        double minimum = 0.0;
        double maximum = 1.0;
        bool logarithmic = false;
        std::vector<double> ticks;
        std::function<juce::String (double)> tickText = [] (double value) { return juce::String (value); };
    };

    struct Series
    {
        juce::String name;
        juce::Colour colour;
        std::vector<measurements::Point> points;
        bool markers = false;
    };

    Chart (juce::String chartTitle, Axis x, Axis y)
        : title (std::move (chartTitle)), xAxis (std::move (x)), yAxis (std::move (y))
    {
    }

    enum class LegendCorner
    {
        topLeft,
        topRight,
        bottomLeft,
        bottomCentre,
        bottomRight,
        outsideRight // beside the plot, which gives up the room
    };

    void add (Series series) { lines.push_back (std::move (series)); }
    void placeLegend (LegendCorner corner) { legendCorner = corner; }
    void draw (juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font) const;

    // Series colours after the accent, chosen to stay apart on the dark background.
    static juce::Colour seriesColour (int index);

private:
    void drawGrid (juce::Graphics& g, juce::Rectangle<float> plot, float textHeight) const;
    void drawAxisLabels (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> plot,
                         float textHeight) const;
    void drawSeries (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void drawLegend (juce::Graphics& g, juce::Rectangle<float> plot, const juce::Font& font) const;
    juce::Rectangle<float> legendBox (juce::Rectangle<float> plot, const juce::Font& font) const;
    float xPosition (double value, juce::Rectangle<float> plot) const;
    float yPosition (double value, juce::Rectangle<float> plot) const;

    juce::String title;
    Axis xAxis, yAxis;
    std::vector<Series> lines;
    LegendCorner legendCorner = LegendCorner::topLeft;
};

// Draws charts side by side into one PNG image of the given size, on the plug-in's background.
bool writeChartsPng (const juce::File& file, const std::vector<const Chart*>& charts, int width, int height,
                     const juce::Font& font);
