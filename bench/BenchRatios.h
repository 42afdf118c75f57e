// Runs the registered benchmarks with the console report, then prints, for each case run as both
// "NUMERATOR/<case>" and "DENOMINATOR/<case>", the first's real time over the second's (the medians' when the
// cases ran with repetitions), for one pair of prefixes or for several, each under its own title.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Keeps one time per benchmark name while the console report is printed, then pairs names by
// prefix once the run is over. RunWithRatios hands the reporter to the library, which calls
// ReportRuns as results arrive to fill the map of times, and Finalize at the end to read it. Two
// benchmarks pair only when the text after their prefixes is identical, and both must use the same
// time unit for the ratio to mean anything.
struct RATIOPAIR
{
    const char* m_title;
    const char* m_numerator;
    const char* m_denominator;
};

class RATIOREPORTER : public benchmark::ConsoleReporter
{
public:
    explicit RATIOREPORTER(std::vector<RATIOPAIR> pairs) : m_pairs(std::move(pairs)) {}
    RATIOREPORTER(const char* title, const char* numerator, const char* denominator)
        : m_pairs{{title, numerator, denominator}}
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // The run name carries no aggregate suffix, so repetitions and their median share one
            // key. Each repetition overwrites the one before it until a median is stored, which
            // later repetitions can't replace.
            if (run.run_type == Run::RT_Iteration && !m_medians.count(run.run_name.str()))
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                m_medians.insert(run.run_name.str());
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const RATIOPAIR& pair : m_pairs)
        {
            const std::string numerator = std::string(pair.m_numerator) + "/";
            const std::string denominator = std::string(pair.m_denominator) + "/";
            printf("\n%s\n", pair.m_title);
            for (const auto& [name, time] : m_times)
            {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. With "Actors/", the name "Actors/6000" leaves "6000", which is then
                // looked up as "Reference/6000".
                if (name.rfind(numerator, 0) != 0)
                    continue;
                const std::string benchCase = name.substr(numerator.size());
                auto other = m_times.find(denominator + benchCase);
                // A case with no partner is left out, and so is one whose partner took zero time,
                // which would divide by zero.
                if (other != m_times.end() && other->second > 0)
                    printf("  %-28s %.3f\n", benchCase.c_str(), time / other->second);
            }
        }
    }

private:
    std::vector<RATIOPAIR> m_pairs;
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

inline int RunWithRatios(int argc, char** argv, std::vector<RATIOPAIR> pairs)
{
    benchmark::Initialize(&argc, argv);
    RATIOREPORTER reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

inline int RunWithRatios(int argc, char** argv, const char* title, const char* numerator,
                         const char* denominator)
{
    return RunWithRatios(argc, argv, {{title, numerator, denominator}});
}
