#pragma once
// The progress gauge on a console: a bar redrawn in place for a person at a terminal, a line at
// each quarter for a log. Each time the gauge starts over it counts the next named step.
#include <iosfwd>
#include <string>
#include <vector>

#include "profiles/gauge.h"

namespace tavelin::cli {

class ConsoleGauge : public Gauge {
  public:
    ConsoleGauge(std::ostream& out, bool terminal, std::vector<std::string> steps);
    // Ends the bar's line on a terminal.
    void Finish();

  protected:
    void Changed() override;

  private:
    std::string StepName() const;

    std::ostream& out_;
    bool terminal_;
    std::vector<std::string> steps_;
    int step_ = -1;        // the step being counted
    bool between_ = true;  // a step has ended and the range is being set for the next
    int shown_ = -1;       // the percent last shown
    int quarters_ = 0;     // quarters of the step written to a log
    bool lineOpen_ = false;
};

}  // namespace tavelin::cli
