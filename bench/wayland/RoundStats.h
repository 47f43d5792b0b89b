#pragma once

#include <QString>
#include <vector>

namespace lumeno::bench {

// The times of one road over the rounds of a run, in milliseconds.
class RoundStats
{
public:
    void add(double ms) { m_values.push_back(ms); }
    bool empty() const { return m_values.empty(); }
    std::size_t size() const { return m_values.size(); }
    // Nearest-rank percentile, p in [0, 100].
    double percentile(double p) const;
    double min() const;
    double max() const;
    // "p50 123.4  p90 130.1  min 110.0  max 150.2 (n 20)"
    QString summary() const;

private:
    std::vector<double> m_values;
};

} // namespace lumeno::bench
