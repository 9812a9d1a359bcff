#pragma once
// One rule sizes the server from the number of heavy jobs (transcriptions, syntheses) that run at once.
namespace corvina::speech {

struct Capacity {
    int running_jobs;
    int waiting_jobs;

    // N jobs run and N more wait for a worker, each holding its place while its client waits for the
    // answer; heavy requests beyond those 2N places are refused at once.
    static constexpr Capacity for_jobs(int jobs) { return {jobs, jobs}; }
};

} // namespace corvina::speech
