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
// The goal: reading all 16 keys (cold: the file parsed anew) takes less time than that; the benchmark
// runs that comparison itself (python3 is among the build's packages).

#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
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

/// Python's configparser parsing the same file once (its own clock, the interpreter's start left out):
/// the fastest of five runs in microseconds, or -1 when python3 could not run it.
double ConfigParserMicroseconds(const QString& path)
{
    static const char* const kScript =
        "import configparser,sys,time\n"
        "t=time.perf_counter()\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1],encoding='cp1252')\n"
        "print((time.perf_counter()-t)*1e6)\n";
    double best = -1;
    for (int run = 0; run < 5; ++run) {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), path});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            return -1;
        bool ok = false;
        const double us = python.readAllStandardOutput().trimmed().toDouble(&ok);
        if (ok && (best < 0 || us < best))
            best = us;
    }
    return best;
}

// Prints the results, each profile read as a ratio of the baseline and the goal against configparser.
class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        RunTimesReporter::Finalize();
        const double base = Time("BM_Baseline_PlainParseIntoMap");
        const double cold = Time("BM_ProfileReadAllListKeys_Cold");
        const double warm = Time("BM_ProfileReadAllListKeys_Warm");
        if (base > 0)
            std::printf("cold %.3f x, warm %.3f x the plain parse into a map\n", cold / base, warm / base);
        const double parser = ConfigParserMicroseconds(ParameterFile());
        if (cold <= 0 || parser <= 0) {
            bench::ReportGoalNotMeasured("16 list keys of a parameter file, cold", "<=", 1.0);
            return;
        }
        std::printf("configparser %.0f us, the profile reads (cold) %.0f us\n", parser, cold);
        bench::ReportGoal("16 list keys of a parameter file, cold", cold / parser, "x configparser", "<=", 1.0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString path = ParameterFile();
    benchmark::AddCustomContext("parameter_file", path.toStdString());
    benchmark::AddCustomContext("file_bytes", std::to_string(QFile(path).size()));
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
