// Runs the registered benchmarks with the console report, then prints, for each case run as both
// "NUMERATOR/<case>" and "DENOMINATOR/<case>", the first's real time over the second's (the medians' when the
// cases ran with repetitions).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class RATIOREPORTER : public benchmark::ConsoleReporter
{
public:
    RATIOREPORTER(const char* title, std::string numerator, std::string denominator)
        : m_title(title), m_numerator(std::move(numerator) + "/"), m_denominator(std::move(denominator) + "/")
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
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
        printf("\n%s\n", m_title);
        for (const auto& [name, time] : m_times)
        {
            if (name.rfind(m_numerator, 0) != 0)
                continue;
            const std::string benchCase = name.substr(m_numerator.size());
            auto other = m_times.find(m_denominator + benchCase);
            if (other != m_times.end() && other->second > 0)
                printf("  %-28s %.3f\n", benchCase.c_str(), time / other->second);
        }
    }

private:
    const char* m_title;
    std::string m_numerator;
    std::string m_denominator;
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

inline int RunWithRatios(int argc, char** argv, const char* title, const char* numerator,
                         const char* denominator)
{
    benchmark::Initialize(&argc, argv);
    RATIOREPORTER reporter(title, numerator, denominator);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
