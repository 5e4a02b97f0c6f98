/*
 * Holds a station's fault rules and picks those that strike a command. Each stored rule has two
 * counters, matches seen and times applied, which take() advances, so its result depends on the
 * commands before. parseFaultKind() stands apart and turns a name into the kind a rule carries.
 */
#include "SimFaults.h"

namespace tormelle::sim {

void FaultList::add(const FaultRule& rule)
{
    m_rules.append(Entry{rule, 0, 0});
}

void FaultList::clear()
{
    m_rules.clear();
}

QList<FaultRule> FaultList::take(const QByteArray& command)
{
    QList<FaultRule> result;
    if (!m_active)
        return result;
    const QByteArray upper = command.toUpper();
    for (Entry& entry : m_rules) {
        if (!upper.startsWith(entry.rule.commandPrefix.toUpper()))
            continue;
        ++entry.seen;
        // With skip 2 and count 1, the first two matches pass, the third applies, and later ones
        // end at the count check.
        if (entry.seen <= entry.rule.skip)
            continue;
        if (entry.rule.count >= 0 && entry.applied >= entry.rule.count)
            continue;
        // Drawn after skip and count, so a match they turn away uses up no random number.
        if (entry.rule.percent < 100.0 && std::uniform_real_distribution<double>(0.0, 100.0)(m_random) >= entry.rule.percent)
            continue;
        ++entry.applied;
        result.append(entry.rule);
    }
    return result;
}

bool parseFaultKind(const QString& name, FaultKind* kind)
{
    static const QList<QPair<QString, FaultKind>> names = {
        {QStringLiteral("no-answer"), FaultKind::NoAnswer},
        {QStringLiteral("late"), FaultKind::Late},
        {QStringLiteral("refuse"), FaultKind::Refuse},
        {QStringLiteral("wrong-bcc"), FaultKind::WrongBlockCheck},
        {QStringLiteral("wrong-sequence"), FaultKind::WrongSequence},
        {QStringLiteral("lose"), FaultKind::LoseDatagram},
        {QStringLiteral("duplicate"), FaultKind::DuplicateDatagram},
        {QStringLiteral("second-instrument"), FaultKind::SecondInstrument},
        {QStringLiteral("error-status"), FaultKind::ErrorStatus},
        {QStringLiteral("busy"), FaultKind::Busy},
        {QStringLiteral("answer-missing"), FaultKind::AnswerMissing},
        {QStringLiteral("replace-answer"), FaultKind::ReplaceAnswer},
        {QStringLiteral("forge-ahead"), FaultKind::ForgeAhead},
        {QStringLiteral("restart"), FaultKind::Restart},
    };
    for (const auto& [text, value] : names) {
        if (name.compare(text, Qt::CaseInsensitive) == 0) {
            *kind = value;
            return true;
        }
    }
    // An unknown name leaves *kind as it was.
    return false;
}

}  // namespace tormelle::sim
