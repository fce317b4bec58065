#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace hanko {

using FormFields = QList<QPair<QByteArray, QByteArray>>;

// Splits an application/x-www-form-urlencoded text (a query or a POST body)
// into its fields in order, "+" read as a space and "%XX" as a byte. nullopt
// for a broken "%" escape.
std::optional<FormFields> parseFormFields(const QByteArray &text);

// The value of the one field with this name; nullopt when it is absent.
std::optional<QByteArray> fieldValue(const FormFields &fields, const QByteArray &name);

} // namespace hanko
