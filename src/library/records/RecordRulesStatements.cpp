#include "library/records/RecordRulesStatements.h"

using zel::db::Connection;
using zel::db::KeptStatement;
using zel::db::Params;

namespace zel {

KeptStatement& HeldStatements::find(const QString& jetSql)
{
    for (KeptStatement& h : held_)
        if (h.text().constData() == jetSql.constData() && h.text().size() == jetSql.size())
            return h;
    for (KeptStatement& h : held_)
        if (h.text() == jetSql)
            return h;
    // Texts that change from record to record (a rule whose text holds a value) would pile up:
    // a bounded number is kept.
    constexpr size_t MaxHeld = 32;
    if (held_.size() >= MaxHeld)
        held_.clear();
    return held_.emplace_back(jetSql);
}

QVariant HeldStatements::scalar(Connection& connection, const QString& jetSql, const Params& params)
{
    KeptStatement& st = find(jetSql);
    const QVariant v = st.run(connection, params) ? st.value(0) : QVariant();
    st.reset();
    return v;
}

bool HeldStatements::exists(Connection& connection, const QString& jetSql, const Params& params)
{
    KeptStatement& st = find(jetSql);
    const bool hasRow = st.run(connection, params);
    st.reset();
    return hasRow;
}

} // namespace zel
