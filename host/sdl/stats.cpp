/*
 * Gathers timings while frames are shown and sums them up in milliseconds. A key's time waits in
 * one list until handover, then in another with its retrace number, and becomes a latency at the
 * first present of a later retrace. Print changes nothing and leaves out keys still waiting in
 * either list.
 */
#include "host/sdl/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/host.h"

namespace host {

void Stats::HandedOver(std::uint64_t retrace) {
    for (std::int64_t at : typedAt_) handed_.push_back({at, retrace});
    // Emptied so that the next handover does not enter the same keys again under a later retrace.
    typedAt_.clear();
}

void Stats::Presented(std::int64_t wallNs, std::int64_t durationNs, std::uint64_t retrace) {
    presents_.push_back({wallNs, durationNs, retrace});
    // Records the latency as it erases, so a key counts once. One handed over at retrace 10 stays
    // through a present for 10 and goes at 11: typed at 1 ms and shown at 29 ms, it gives 28 ms.
    std::erase_if(handed_, [&](const Key& key) {
        if (retrace <= key.handedOver) return false;
        latenciesMs_.push_back(double(wallNs - key.typedNs) / 1e6);
        return true;
    });
}

void Stats::Print() const {
    std::vector<double> periods;
    for (std::size_t i = 1; i < presents_.size(); ++i)
        if (presents_[i].retrace == presents_[i - 1].retrace + 1)  // not across sleeps and text screens
            periods.push_back(double(presents_[i].wallNs - presents_[i - 1].wallNs) / 1e6);
    std::fprintf(stderr, "soruk: %zu frames presented", presents_.size());
    if (!periods.empty()) {
        double sum = 0;
        std::vector<double> deviation;
        for (double p : periods) {
            sum += p;
            deviation.push_back(std::fabs(p - kRetraceMs));
        }
        std::sort(deviation.begin(), deviation.end());
        // The nearest rank rounded up, less one for the index: 200 values give 198, so index 197;
        // a single value gives index 0.
        const std::size_t at = std::min(deviation.size() - 1, (deviation.size() * 99 + 99) / 100 - 1);
        std::fprintf(stderr, ", mean period %.4f ms (%zu periods), 99th-percentile deviation %.3f ms",
                     sum / double(periods.size()), periods.size(), deviation[at]);
    }
    std::fprintf(stderr, "\n");
    if (!presents_.empty()) {
        std::vector<double> took;
        for (const Present& p : presents_) took.push_back(double(p.durationNs) / 1e6);
        std::sort(took.begin(), took.end());
        double sum = 0;
        for (double t : took) sum += t;
        std::fprintf(stderr, "soruk: present calls took %.3f ms on average, %.3f ms at the 99th percentile\n",
                     sum / double(took.size()), took[std::min(took.size() - 1, (took.size() * 99 + 99) / 100 - 1)]);
    }
    if (latenciesMs_.empty()) {
        std::fprintf(stderr, "soruk: key-to-screen: no keys\n");
    } else {
        std::vector<double> l = latenciesMs_;
        std::sort(l.begin(), l.end());
        // An even count has no middle value, so four latencies average indices 1 and 2.
        const double median = l.size() % 2 ? l[l.size() / 2] : (l[l.size() / 2 - 1] + l[l.size() / 2]) / 2;
        std::fprintf(stderr, "soruk: key-to-screen median %.2f ms, worst %.2f ms (%zu keys)\n", median, l.back(),
                     l.size());
    }
}

}  // namespace host
