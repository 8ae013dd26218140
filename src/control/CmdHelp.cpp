/*
 * Produces the program's help and version texts. Print writes the short help, a fixed text, to the
 * console, while Full and Version only build a string and leave the output to their caller. Full
 * assembles its option list from CmdlineParser::cmdtab and its settings list from SettingsTable,
 * so it follows those tables by itself; the short help has to be edited by hand when an option
 * changes.
 */
#include "control/CmdHelp.h"

#include <sstream>

#include "config/SettingsTable.h"
#include "control/CmdlineParser.h"
#include "util/BuildInfo.h"
#include "util/Console.h"
#include "util/HelpLine.h"

// Full and Version both take the program's name and version from this one string.
const char* const KORVEL_NAME = "KORVEL v0.1";

namespace {

// Printed as is; the heading printed in front of it by main ends without a line break.
const char helpText[] =
    "--grnum <N>                        * Sets the number of groups.\n"
    "--groups <GName_1> ... <GName_N>   * Set network group names.\n"
    "--edgelist <GName> <file>          * Read network file, EDGELIST format.\n"
    "--ntw <file>                       * Read network file, NTW format.\n"
    "--sif   <GName> <file>             * Read network file, SIF format.\n"
    "--grsig <GName> <file>             * Load a graphlet counts file.\n"
    "                                      The group name is one of those passed via\n"
    "                                      --groups, and must be specified.\n"
    "--blast     <GName1> <GName2> <file> * Read a matrix with BLAST scores.\n"
    "--pairscore <GName1> <GName2> <file> * Read a BLAST scores represented in as node pairs list.\n"
    "--pop <N>                          * Number of new individuals per iteration.\n"
    "                                      (default = 400)\n"
    "--threads <N>                      * Number of threads to use.\n"
    "                                      (default = number of CPU cores)\n"
    "--maxiter <N>                      * Stop after N iterations.\n"
    "--maxsecs <N>                      * Stop after N seconds.\n"
    "--maxsame <N>                      * Stop after N iterations without\n"
    "                                     any score improvement.\n"
    "--config <opt>=<value>             * Set internal config option, e.g.\n"
    "                                     \"--config weightGraphlets=0.5\".\n"
    "                                     Alternatively, use -c in short.\n"
    "                                     The param=value block must not contain spaces.\n"
    "                                     See README file for a list of supported options.\n"
    "--no-prematch                    * Do not assume that nodes with the same name\n"
    "                                   (case sensitive!) in both networks should be\n"
    "                                   always matched.\n"
    "--no-workfiles                   * Do not dump matrices to disk for re-use.\n"
    "--undirected                     * Treat networks as undirected.\n"
    "--logfile <file>                 * Save statistics to file. (default: no logging)\n"
    "--logiter <N>                    * Save one log entry each N iterations.\n"
    "                                   Note that the first 200 iterations are always\n"
    "                                   logged regardless of this setting. (default = 10)\n"
    "State related:\n"
    "--resume <file>                  * Load a state dump and continue working on it.\n"
    "                                   Upon exit, this state file will be overwritten,\n"
    "                                   unless --no-save is given.\n"
    "--create                         * By default, --resume aborts if the state file\n"
    "                                   does not exist. Adding --create will resume a state\n"
    "                                   if it exists, and create a new one otherwise.\n"
    "--save <file>                    * Specify state file name. If not given, this is\n"
    "                                   either the file name passed to --resume,\n"
    "                                   or a file name derived from a timestamp.\n"
    "                                   The name of the results file is this + \".txt\".\n"
    "--autosave <N>                   * Save state + results txt every N seconds.\n"
    // No line break before --no-save: the help reads exactly as it always has.
    "--prefix <file>                  * save state to file + timestamp; if not spesified timestamp is used only"
    "--no-save                        * Do not save state before exiting, only results (.mmapping and .edges).\n"
    "\n"
    "Example:\n"
    "$ ./korvel\\\n"
    "--grnum    5  \\\n"
    "--groups  net1  net2  net3  net4  net5\\\n"
    "--edgelist net1   net1.rawEL\\\n"
    "--edgelist net2   net2.rawEL\\\n"
    "--edgelist net3   net3.rawEL\\\n"
    "--edgelist net4   net4.rawEL\\\n"
    "--edgelist net5   net5.rawEL\\\n"
    "--grsig    net1    net1.sigs \\\n"
    "--grsig    net2    net2.sigs \\\n"
    "--grsig    net3    net3.sigs \\\n"
    "--grsig    net4    net4.sigs \\\n"
    "--grsig    net5    net5.sigs \\\n"
    "--pop       50\\\n"
    "--maxsame   100\\\n"
    "--maxiter   300\\\n"
    "--create    --no-workfiles \\\n"
    "--logfile   ./output.log \\\n"
    "--autosave  50 \\\n"
    "--prefix   ./prefix_output \\\n"
    "--threads   50\n"
    "\n"
    "See the README for additional information and input file format descriptions.\n";

} // namespace

// Shows the fixed text and then points to --help, the place where the settings of --config are
// listed.
void CmdHelp::Print()
{
    Console::Write(Console::Level::Info, helpText);
    Console::Write(Console::Level::Info, "Every option, with the settings of --config: korvel --help\n");
}

// Builds the long help in the order usage, example, options, settings, closing note. The caller's
// extra text is placed directly under the "Options:" heading, ahead of the table's entries, so it
// has to bring its own line breaks.
std::string CmdHelp::Full(const std::string& program, const std::string& extra)
{
    // The conversion to std::string is needed because two C strings cannot be joined with +.
    // Neighbouring literals merge before any + is applied, so program is inserted only where a +
    // stands.
    std::string text = std::string(KORVEL_NAME) + ": multiple alignment of protein-protein interaction networks\n"
                       "Usage: " + program + " [options]; every option begins with - or --, its parameters follow it.\n"
                       "\n"
                       "Start with the recommended settings, for example:\n"
                       "  " + program + " --recommended --grnum 2 --groups a b --edgelist a a.el --edgelist b b.el "
                       "--maxsecs 600 --save run.state\n"
                       "\n"
                       "Options:\n" + extra;
    // The table ends with an entry whose name is null; without that entry the loop would run past
    // its end.
    for (const CmdlineEntry* e = CmdlineParser::cmdtab; e->name; ++e)
        text += helpLine(e->name, e->params, e->help);
    text += "\nSettings of --config (-c) <key>=<value>, each shown with its default:\n";
    // Lists every row whatever its Use, so keys that are merely carried appear too, with a
    // description that says nothing uses them.
    for (const SettingRow* row = SettingsTable::begin(); row != SettingsTable::end(); ++row) {
        // A new stream for each row, since one that was reused would still hold the earlier keys.
        std::ostringstream left;
        // The default is printed from the row's double in the stream's six-digit form:
        // thresholdBLAST=1e-06, maxAgents=400. A whole-number default of a million or more would
        // appear with an exponent, such as 1e+06.
        left << row->name << '=' << row->defaultValue;
        // For maxAgents the right-hand text becomes "a whole number from 1 to 10000000. Population
        // size and offspring per round (--pop)." A description therefore has to read as a sentence
        // of its own after the range.
        text += helpRow(left.str(), row->rangeText() + ". " + row->description);
    }
    text += "\nErrors and warnings go to standard error, progress and results to standard output.\n";
    return text;
}

// Gives two lines, each with its line break: for a program named korvel the first is "korvel -
// KORVEL v0.1", and the second names the commit that buildCommit returns.
std::string CmdHelp::Version(const std::string& program)
{
    return program + " - " + KORVEL_NAME + "\nBuilt from commit " + buildCommit() + "\n";
}
