// The run's history of pages for Back and Forward: each page shown by a
// selection, a search, a cross-reference or a dictionary switch is a step (the
// headword's row and the dictionary). A new step after going back drops the
// steps ahead, as a browser does; a step the same as the current one is not
// a new one; past kMaxSteps the oldest goes. Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "render/lookup_road.h"

namespace kelmar::ui {

struct HistoryStep {
    int row = 0;
    render::DictionaryMode mode = render::DictionaryMode::Paradigm;
    bool operator==(const HistoryStep&) const = default;
};

class History {
public:
    static constexpr std::size_t kMaxSteps = 200;

    void record(HistoryStep step);
    // The step before (after) the current one, which becomes current;
    // nothing at the start (the end).
    std::optional<HistoryStep> back();
    std::optional<HistoryStep> forward();
    bool canGoBack() const { return m_current > 0 && !m_steps.empty(); }
    bool canGoForward() const { return m_current + 1 < m_steps.size(); }
    std::optional<HistoryStep> current() const;
    std::size_t size() const { return m_steps.size(); }

private:
    std::deque<HistoryStep> m_steps;
    std::size_t m_current = 0;  // meaningful when m_steps is not empty
};

}  // namespace kelmar::ui
