/*
 * Reports the ms of the rounds. Each query works on the stored values as they are, and an empty
 * set gives 0 for every figure.
 */
#include "RoundStats.h"

#include <algorithm>
#include <cmath>

namespace lumeno::bench {

double RoundStats::percentile(double p) const
{
    if (m_values.empty())
        return 0;
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    // For example, with 20 values p90 gives rank ceil(18) = 18, which is sorted[17]. With p 0 the
    // rank of 0 is clamped to 1, which is the minimum.
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double RoundStats::min() const
{
    return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

double RoundStats::max() const
{
    return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

QString RoundStats::summary() const
{
    return QStringLiteral("p50 %1  p90 %2  min %3  max %4  (n %5)")
        .arg(percentile(50), 6, 'f', 1)
        .arg(percentile(90), 6, 'f', 1)
        .arg(min(), 6, 'f', 1)
        .arg(max(), 6, 'f', 1)
        .arg(m_values.size());
}

} // namespace lumeno::bench
