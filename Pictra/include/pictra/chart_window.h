#pragma once

// What the image view needs of the chart window: ending a tool hides it, and the
// command routing asks whether it holds data. Until the chart is built the view
// talks to an empty one.
class chart_window {
public:
    virtual ~chart_window() = default;
    // Remembers the window's place and closes it; nothing when it is not open.
    virtual void Hide() {}
    // Points have been given to it.
    virtual bool HasData() const { return false; }
};

// The chart that holds nothing.
inline chart_window& no_chart() {
    static chart_window none;
    return none;
}
