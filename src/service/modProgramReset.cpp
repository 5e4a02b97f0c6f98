/*
 * Works out the button states for a set of program boxes and runs two command sequences against
 * one slot. Both sequences go through the local Sequence class, which keeps the status of its
 * latest command or query, so a sequence that stops early returns the status of the step that
 * stopped it. Both ask for the active program before they touch the chosen ones and select it
 * again at the end, except when a default initialisation covers all programs.
 */
#include "service/modProgramReset.h"

#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"

#include <QString>
#include <algorithm>

namespace tormelle {

ResetSelectionState fkt_ResetSelectionAfterProgramClick(const ProgramSelection& programs)
{
    const auto checked = std::count(programs.begin(), programs.end(), true);
    ResetSelectionState state;
    // With three of the eight boxes checked, start is enabled and allPrograms stays false; with
    // none checked both are false.
    state.startEnabled = checked > 0;
    state.allPrograms = checked == kResetPrograms;
    return state;
}

namespace {

// Sends the commands in order; the first one that fails ends the run with its status.
class Sequence {
public:
    explicit Sequence(int16_t slot) : m_slot(slot) {}
    bool send(const QString& command)
    {
        m_status = fkt_SerialSendCommand(m_slot, command, kTrue, kTrue);
        return m_status == kLinkDone;
    }
    bool ask(const QString& query, QString& answer)
    {
        m_status = fkt_SerialSendQuery(m_slot, query, answer, kTrue);
        return m_status == kLinkDone;
    }
    int16_t status() const { return m_status; }

private:
    int16_t m_slot;
    int16_t m_status = kLinkDone;
};

QString programCommand(const QString& value) { return QStringLiteral("PRNR! ") + value; }

}  // namespace

int16_t fkt_ServiceDefaultInit(int16_t slot, const ProgramSelection& programs)
{
    Sequence s(slot);
    if (std::all_of(programs.begin(), programs.end(), [](bool b) { return b; })) {
        s.send(QStringLiteral("DEFA!"));
        return s.status();
    }
    QString active;
    if (!s.ask(QStringLiteral("PRNR?"), active))
        return s.status();
    // Program numbers start at 0, so a choice of the first and fourth box sends "DEFP! 0" and
    // "DEFP! 3".
    for (int k = 0; k < kResetPrograms; ++k)
        if (programs[static_cast<size_t>(k)] && !s.send(QStringLiteral("DEFP! ") + QString::number(k)))
            return s.status();
    s.send(programCommand(active));
    return s.status();
}

int16_t fkt_ServiceStatisticReset(int16_t slot, const ProgramSelection& programs)
{
    Sequence s(slot);
    QString active;
    if (!s.send(QStringLiteral("UPDA! 0")) || !s.ask(QStringLiteral("PRNR?"), active))
        return s.status();
    static const char* const kCounterResets[] = {"MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0"};
    for (int i = 0; i < kResetPrograms; ++i) {
        if (!programs[static_cast<size_t>(i)])
            continue;
        // The counter commands carry no program number, so the program must be selected first.
        if (!s.send(programCommand(QString::number(i))))
            return s.status();
        for (const char* reset : kCounterResets)
            if (!s.send(QLatin1String(reset)))
                return s.status();
    }
    if (s.send(QStringLiteral("UPDA! 1")))
        s.send(programCommand(active));
    return s.status();
}

}  // namespace tormelle
