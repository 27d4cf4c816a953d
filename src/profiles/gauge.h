#pragma once
// The progress gauge the core drives; each front end shows it its own way.
#include <algorithm>

namespace tavelin {

class Gauge {
public:
    virtual ~Gauge() = default;

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    bool Visible() const { return visible_; }

    void SetMinValue(int v) { min_ = v; Set(progress_); }
    void SetMaxValue(int v) { max_ = v; Set(progress_); }
    // Held within [MinValue, MaxValue]: a step past the end shows no change.
    void SetProgress(int v) { Set(v); }
    void AddProgress(int n = 1) { Set(progress_ + n); }
    void SetVisible(bool v) {
        if (v != visible_) { visible_ = v; Changed(); }
    }

    // Whole percent shown, as a bar with text shows it.
    int Percent() const {
        return max_ > min_ ? static_cast<int>((long long)(progress_ - min_) * 100 / (max_ - min_)) : 0;
    }

protected:
    // Called after any change of range, position or visibility. Rendering runs without an
    // event loop, so a window's gauge repaints itself here.
    virtual void Changed() {}

private:
    void Set(int v) {
        progress_ = std::clamp(v, min_, std::max(min_, max_));
        Changed();
    }
    int min_ = 0, max_ = 100, progress_ = 0;
    bool visible_ = true;
};

}  // namespace tavelin
