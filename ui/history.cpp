/*
 * Steps sit in one deque with a cursor: record rewrites the tail, back and forward only move the
 * cursor.
 */
#include "ui/history.h"

namespace kelmar::ui {

void History::record(HistoryStep step) {
    if (!m_steps.empty()) {
        // Returning before the erase keeps the steps ahead.
        if (m_steps[m_current] == step) return;
        m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_steps.end());
    }
    m_steps.push_back(step);
    if (m_steps.size() > kMaxSteps) m_steps.pop_front();
    // Set after the trim: a 201st step leaves 200, current 199.
    m_current = m_steps.size() - 1;
}

std::optional<HistoryStep> History::back() {
    // At 0 the unsigned index would wrap.
    if (!canGoBack()) return std::nullopt;
    return m_steps[--m_current];
}

std::optional<HistoryStep> History::forward() {
    if (!canGoForward()) return std::nullopt;
    return m_steps[++m_current];
}

std::optional<HistoryStep> History::current() const {
    if (m_steps.empty()) return std::nullopt;
    return m_steps[m_current];
}

}  // namespace kelmar::ui
