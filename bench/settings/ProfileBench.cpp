// Reading a parameter file's long list keys through the profile helpers, one call per key as the
// program does, against a plain single-pass parse of the same file into a map.
//
// The file: one program section with the 16 list keys at 4000 points each, stored in pieces of 500
// characters (about 48 pieces a key, 400 KB), plus the ordinary keys of a program. It is left in
// the temporary folder; the benchmark prints its path. To compare with Python's configparser
// parsing the same file once:
//
//   python3 -c 'import configparser,sys,time; t=time.perf_counter(); c=configparser.ConfigParser(interpolation=None);
//   c.read(sys.argv[1], encoding="cp1252"); print("configparser: %.3f ms" % ((time.perf_counter()-t)*1e3))' <path>
//
// (one command line).
//
// The goal: reading all 16 keys (cold: the file parsed anew) takes less time than that.

#include "settings/modIniEngine.h"
#include "settings/modProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

using namespace tormelle;

namespace {

constexpr int kPoints = 4000;
const QString kSection = QStringLiteral("PROGRAM1");

QString& filePath()
{
    static QString path;
    return path;
}

// Writes the parameter file once, as the backup writer would (one batch for the whole file).
const QString& ParameterFile()
{
    QString& path = filePath();
    if (!path.isEmpty())
        return path;
    const QString dir = QDir::tempPath() + QStringLiteral("/tormelle-bench-settings");
    QDir().mkpath(dir);
    path = dir + QStringLiteral("/Parameter4720.txt");
    QFile::remove(path);
    QRandomGenerator random(4720);
    IniWriteBatch batch(path);
    fkt_SystemWritePrivateProfileString(QStringLiteral("COMMON"), QStringLiteral("DATE"), QStringLiteral("13.12.2026"), path);
    for (int k = 0; k < 120; ++k)
        fkt_SystemWritePrivateProfileString(kSection, QStringLiteral("P%1").arg(k, 3, 10, QLatin1Char('0')),
                                            QString::number(random.bounded(100000)), path);
    for (const QString& key : ListKeyNames()) {
        QString value;
        value.reserve(kPoints * 7);
        for (int i = 0; i < kPoints; ++i) {
            if (i)
                value += QLatin1Char(',');
            value += QString::number(random.bounded(-32768, 32768));
        }
        fkt_SystemWritePrivateProfileString(0, kSection, key, value, path, 0);
    }
    batch.commit();
    return path;
}

void ReadAllListKeys(benchmark::State& state, bool cold)
{
    const QString& path = ParameterFile();
    QString returned;
    qint64 characters = 0;
    for (auto _ : state) {
        if (cold)
            IniEngine::instance().clearCache();
        for (const QString& key : ListKeyNames()) {
            characters += fkt_SystemGetPrivateProfileString(kSection, key, QString(), returned, 0, path);
            benchmark::DoNotOptimize(returned);
        }
    }
    state.counters["chars_per_read"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}

void BM_ProfileReadAllListKeys_Cold(benchmark::State& state) { ReadAllListKeys(state, true); }
void BM_ProfileReadAllListKeys_Warm(benchmark::State& state) { ReadAllListKeys(state, false); }

// Baseline: the file read and parsed once, in a single pass, into a map of sections and keys
// (names folded to lower case, names and values trimmed), the way a plain ini reader does it.
void BM_Baseline_PlainParseIntoMap(benchmark::State& state)
{
    const QString& path = ParameterFile();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        std::map<std::string, std::map<std::string, std::string>> sections;
        std::map<std::string, std::string>* current = nullptr;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        auto trim = [](const char* b, const char* e) {
            while (b < e && std::isspace(static_cast<unsigned char>(*b)))
                ++b;
            while (e > b && std::isspace(static_cast<unsigned char>(e[-1])))
                --e;
            return std::string(b, e);
        };
        auto lower = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        while (p < end) {
            const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* lineEnd = nl ? nl : end;
            const std::string line = trim(p, lineEnd);
            if (!line.empty() && line.front() == '[') {
                const size_t close = line.find(']');
                if (close != std::string::npos)
                    current = &sections[lower(trim(line.data() + 1, line.data() + close))];
            } else if (current && !line.empty() && line.front() != ';') {
                const size_t eq = line.find('=');
                if (eq != std::string::npos)
                    current->emplace(lower(trim(line.data(), line.data() + eq)), trim(line.data() + eq + 1, line.data() + line.size()));
            }
            p = lineEnd + (nl ? 1 : 0);
        }
        benchmark::DoNotOptimize(sections);
    }
}

BENCHMARK(BM_Baseline_PlainParseIntoMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileReadAllListKeys_Cold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileReadAllListKeys_Warm)->Unit(benchmark::kMicrosecond);

// Prints the results and, at the end, each profile read as a ratio of the baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto base = times_.find("BM_Baseline_PlainParseIntoMap");
        if (base == times_.end() || base->second <= 0)
            return;
        for (const auto& [name, time] : times_)
            if (name != base->first)
                std::printf("%-40s %.3f x baseline\n", name.c_str(), time / base->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString path = ParameterFile();
    benchmark::AddCustomContext("parameter_file", path.toStdString());
    benchmark::AddCustomContext("file_bytes", std::to_string(QFile(path).size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
