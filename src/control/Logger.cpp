/*
 * Writes the tab-separated statistics log of a run. open starts the file with two header lines,
 * log adds one line for an agent, and close ends it. They share _file, which is null while no log
 * is open; log uses it unchecked, so due must have answered true first. After seven fixed columns
 * come the GED scores of the pairs, then their edge correctness.
 */
#include "control/Logger.h"

#include "model/MatchingAgent.h"
#include "util/Console.h"
#include "util/tools.h"

Logger::~Logger()
{
    close();
}

bool Logger::open(const std::string& file, bool append, unsigned groupCount, unsigned interval)
{
    // An interval of 0 becomes 1, because due divides by it.
    _interval = interval ? interval : 1;
    close();
    _file = fopen(file.c_str(), append ? "a" : "w");
    if (!_file)
        return false;
    setvbuf(_file, nullptr, _IOFBF, 4096);
    fprintf(_file, "# Log opened: %s\n", generateTimestampStr().c_str());
    fprintf(_file, "# Iteration\tnormGEDScore\tTimesSecs\tglobalEC\tglobalPS\tglobalRawGED\tglobalRawGEDPartial");
    // Three groups give the pairs 1,2 1,3 and 2,3, once per column name.
    for (const char* column : {"normGED", "EC"})
        for (unsigned i = 0; i < groupCount; ++i)
            for (unsigned j = i + 1; j < groupCount; ++j)
                fprintf(_file, "\t%s_{%u,%u}", column, i + 1, j + 1);
    fputc('\n', _file);
    return true;
}

void Logger::log(uint32_t t, uint32_t secs, const MatchingAgent& a)
{
    // Evaluated in this order: the raw counts are current only after the score getters.
    const double score = a.getGlobalScore();
    const double ec = a.getGlobalEdgeCorrectness();
    const double ps = a.getGlobalPairSumScore();
    const unsigned full = a.getGlobalGEDRawFull();
    const unsigned partial = a.getGlobalGEDRawPartial();
    bool failed = fprintf(_file, "%u\t%lf\t%u\t%s\t%lf\t%u\t%u", t, score, secs, numberOrNA(ec, "%f").c_str(), ps, full,
                          partial) < 0;
    for (const auto& p : a.pairs())
        if (fprintf(_file, "\t%lf", p->getGEDScore()) < 0)
            failed = true;
    for (const auto& p : a.pairs()) {
        if (fprintf(_file, "\t%s", numberOrNA(p->getEdgeCorrectness(), "%f").c_str()) < 0) {
            failed = true;
            break;
        }
    }
    fputc('\n', _file);
    // Every line reaches the file at once: the log is read while the run goes on.
    if (fflush(_file) != 0)
        failed = true;
    if (failed)
        Console::Warning("WARNING: Failed to write to log file\n");
}

int Logger::close()
{
    // A repeated close does nothing, as when the destructor follows Shutdown.
    if (!_file)
        return 0;
    const int r = fclose(_file);
    _file = nullptr;
    return r;
}
