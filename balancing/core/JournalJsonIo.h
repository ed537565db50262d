/*
 * Moves the job journal between its record and JSON through two classes with matching member
 * names, so one layout walks the record once in either direction. Out writes each field into a
 * QJsonObject and cannot fail. In reads each field back, checks its JSON type and its Range, and
 * keeps only the first problem in a shared ReadState. Nested readers for objects and list items
 * share that ReadState and carry a dotted path such as runs[2].rpm. Once a problem is set, later
 * reads return without storing, except that a null Optional is still reset, so the caller need
 * check Failed only at the end.
 */
#pragma once

// The two directions of the journal's JSON: Out fills objects from the record, In fills the
// record from objects and stops at the first key that is missing, of the wrong kind or out of
// range. The layout (JournalJson.cpp) is written once, against either.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "balancing/core/JobJournal.h"

namespace vintor::journal {

// What a number may be. Values outside were never held by the program.
enum class Range {
  Speed,      // rev/min
  Amplitude,  // mm/s
  Phase,      // degrees as measured, 0 .. 360
  Angle,      // whole degrees 0 .. 359
  Real,       // coefficients, masses, radii, moments, entries
  Blades,     // a blade count as typed
  Gain,       // input-range code 0 .. 3
  Index,      // a position in a short list
  Code,       // an ADC code
};

// Ranges that hold integers: InRange rejects any fractional value for these, e.g. 12.5 as an
// Angle.
inline bool Whole(Range r) {
  return r == Range::Angle || r == Range::Blades || r == Range::Gain || r == Range::Index ||
         r == Range::Code;
}

// NaN and infinities fail for every range, then whole ranges need an integral value; Real, Blades
// and Code also accept negatives, e.g. -3 passes as Blades but not as Speed.
inline bool InRange(double v, Range r) {
  if (!std::isfinite(v)) return false;
  if (Whole(r) && v != std::floor(v)) return false;
  switch (r) {
    case Range::Speed:
    case Range::Amplitude:
      return v >= 0.0 && v <= 1e6;
    case Range::Phase:
      return v >= 0.0 && v <= 360.0;
    case Range::Angle:
      return v >= 0.0 && v <= 359.0;
    case Range::Real:
      return std::fabs(v) <= 1e12;
    case Range::Blades:
      return std::fabs(v) <= 100000.0;
    case Range::Gain:
      return v >= 0.0 && v <= 3.0;
    case Range::Index:
      return v >= 0.0 && v <= 16.0;
    case Range::Code:
      return std::fabs(v) <= 32768.0;
  }
  // Reached only for a value outside the enum's listed members.
  return false;
}

// Shared by Out::Time and In::Time so a written time parses back; it keeps whole seconds only, so
// sub-second parts are lost on a round trip.
inline constexpr const char* kTimeFormat = "yyyy-MM-ddTHH:mm:ss";

// ---- Writer ----

class Out {
 public:
  // The object is not owned and must outlive the writer.
  explicit Out(QJsonObject* o) : o_(o) {}
  // The Range is checked only when reading; writing stores the value as a JSON double.
  template <class T>
  void Num(const char* key, const T& v, Range) {
    (*o_)[QLatin1String(key)] = static_cast<double>(v);
  }
  void Bool(const char* key, const bool& v) { (*o_)[QLatin1String(key)] = v; }
  void Text(const char* key, const QString& v) { (*o_)[QLatin1String(key)] = v; }
  // A text from a fixed list: `index` into `names`.
  template <class E>
  void Choice(const char* key, const E& v, const QStringList& names) {
    (*o_)[QLatin1String(key)] = names.value(static_cast<int>(v));
  }
  void Time(const char* key, const QDateTime& v) {
    (*o_)[QLatin1String(key)] = v.toString(QLatin1String(kTimeFormat));
  }
  void Texts(const char* key, const QStringList& v) {
    (*o_)[QLatin1String(key)] = QJsonArray::fromStringList(v);
  }
  // Writes every element in order; the reader demands exactly N back.
  template <size_t N>
  void Numbers(const char* key, const std::array<double, N>& v, Range) {
    QJsonArray a;
    for (double d : v) a.append(d);
    (*o_)[QLatin1String(key)] = a;
  }
  // Builds the nested object through a fresh writer and then stores it; key is a QString so
  // Optional can pass its key through.
  template <class F>
  void Obj(const QString& key, F&& body) {
    QJsonObject sub;
    Out out(&sub);
    body(out);
    (*o_)[key] = sub;
  }
  // An empty optional is written as JSON null, which In::Optional reads back as a reset; a held
  // value becomes a nested object.
  template <class T, class F>
  void Optional(const char* key, std::optional<T>& v, F&& body) {
    if (!v) {
      (*o_)[QLatin1String(key)] = QJsonValue(QJsonValue::Null);
      return;
    }
    Obj(QLatin1String(key), [&](Out& out) { body(out, *v); });
  }
  // Each item becomes its own object in the array, in vector order.
  template <class T, class F>
  void List(const char* key, std::vector<T>& v, F&& body) {
    QJsonArray a;
    for (T& item : v) {
      QJsonObject sub;
      Out out(&sub);
      body(out, item);
      a.append(sub);
    }
    (*o_)[QLatin1String(key)] = a;
  }
  // Lets the layout ask Failed of either direction; writing never fails.
  bool Failed() const { return false; }

 private:
  QJsonObject* o_;
};

// ---- Reader ----

struct ReadState {
  JournalProblem problem = JournalProblem::None;
  // The failing key's dotted path, a colon and what was wrong, e.g. "runs[1].rpm: missing".
  QString detail;
};

class In {
 public:
  // path locates o within the whole document and is empty at the top level.
  In(const QJsonObject* o, ReadState* st, QString path) : o_(o), st_(st), path_(std::move(path)) {}

  // The cast to T happens only after InRange has passed, so a whole range never truncates a
  // fraction.
  template <class T>
  void Num(const char* key, T& v, Range r) {
    const QJsonValue j = Get(key, QJsonValue::Double);
    if (Failed()) return;
    const double d = j.toDouble();
    if (!InRange(d, r)) return Problem(JournalProblem::OutOfRange, key, QString::number(d));
    v = static_cast<T>(d);
  }
  void Bool(const char* key, bool& v) {
    const QJsonValue j = Get(key, QJsonValue::Bool);
    if (!Failed()) v = j.toBool();
  }
  void Text(const char* key, QString& v) {
    const QJsonValue j = Get(key, QJsonValue::String);
    if (!Failed()) v = j.toString();
  }
  // The text must match an entry of names exactly; its position becomes the enum value, as
  // Out::Choice writes it.
  template <class E>
  void Choice(const char* key, E& v, const QStringList& names) {
    QString t;
    Text(key, t);
    if (Failed()) return;
    const int i = names.indexOf(t);
    if (i < 0) return Problem(JournalProblem::OutOfRange, key, t);
    v = static_cast<E>(i);
  }
  // A text not in kTimeFormat gives an invalid QDateTime, reported as out of range after v has
  // already been overwritten.
  void Time(const char* key, QDateTime& v) {
    QString t;
    Text(key, t);
    if (Failed()) return;
    v = QDateTime::fromString(t, QLatin1String(kTimeFormat));
    if (!v.isValid()) Problem(JournalProblem::OutOfRange, key, t);
  }
  // The list is cleared before reading, so a non-text entry leaves only the entries before it.
  void Texts(const char* key, QStringList& v) {
    const QJsonArray a = Get(key, QJsonValue::Array).toArray();
    if (Failed()) return;
    v.clear();
    for (const QJsonValue& j : a) {
      if (!j.isString()) return Problem(JournalProblem::Damaged, key, QStringLiteral("not a text"));
      v << j.toString();
    }
  }
  // Needs exactly N entries; a wrong count, a non-number or a value outside r stops there, with
  // the earlier entries already written into v.
  template <size_t N>
  void Numbers(const char* key, std::array<double, N>& v, Range r) {
    const QJsonArray a = Get(key, QJsonValue::Array).toArray();
    if (Failed()) return;
    if (a.size() != static_cast<qsizetype>(N))
      return Problem(JournalProblem::Damaged, key, QStringLiteral("%1 numbers").arg(a.size()));
    for (size_t i = 0; i < N; ++i) {
      const QJsonValue j = a[static_cast<qsizetype>(i)];
      if (!j.isDouble())
        return Problem(JournalProblem::Damaged, key, QStringLiteral("not a number"));
      if (!InRange(j.toDouble(), r))
        return Problem(JournalProblem::OutOfRange, key, QString::number(j.toDouble()));
      v[i] = j.toDouble();
    }
  }
  // The nested reader shares this ReadState, so a failure inside it shows in Failed here.
  template <class F>
  void Obj(const QString& key, F&& body) {
    const QByteArray k = key.toUtf8();
    const QJsonObject sub = Get(k.constData(), QJsonValue::Object).toObject();
    if (Failed()) return;
    In in(&sub, st_, Path(k.constData()));
    body(in);
  }
  // Only an explicit null means absent; a missing key falls through to Obj and is reported as
  // missing. A fresh T is assigned to v only when the whole object read without a problem.
  template <class T, class F>
  void Optional(const char* key, std::optional<T>& v, F&& body) {
    if (o_->value(QLatin1String(key)).isNull()) {
      v.reset();
      return;
    }
    T item{};
    Obj(QLatin1String(key), [&](In& in) { body(in, item); });
    if (!Failed()) v = item;
  }
  // Items are read into a default T and appended even when body failed; the loop condition then
  // ends at that failure.
  template <class T, class F>
  void List(const char* key, std::vector<T>& v, F&& body) {
    const QJsonArray a = Get(key, QJsonValue::Array).toArray();
    if (Failed()) return;
    v.clear();
    for (qsizetype i = 0; i < a.size() && !Failed(); ++i) {
      if (!a[i].isObject())
        return Problem(JournalProblem::Damaged, key, QStringLiteral("not an object"));
      const QJsonObject sub = a[i].toObject();
      In in(&sub, st_, Path(key) + QStringLiteral("[%1]").arg(i));
      T item{};
      body(in, item);
      v.push_back(item);
    }
  }
  bool Failed() const { return st_->problem != JournalProblem::None; }
  // Keeps the first problem only, so detail always names the earliest failing key.
  void Problem(JournalProblem p, const char* key, const QString& what) {
    if (Failed()) return;
    st_->problem = p;
    st_->detail = Path(key) + QStringLiteral(": ") + what;
  }

 private:
  QString Path(const char* key) const {
    return path_.isEmpty() ? QString::fromLatin1(key) : path_ + QLatin1Char('.') + key;
  }
  // Returns an undefined value after an earlier problem, for a missing key, or for any other type
  // than asked; a null counts as the wrong kind.
  QJsonValue Get(const char* key, QJsonValue::Type type) {
    if (Failed()) return {};
    const QJsonValue j = o_->value(QLatin1String(key));
    if (j.isUndefined()) {
      Problem(JournalProblem::Damaged, key, QStringLiteral("missing"));
      return {};
    }
    if (j.type() != type) {
      Problem(JournalProblem::Damaged, key, QStringLiteral("of the wrong kind"));
      return {};
    }
    return j;
  }

  const QJsonObject* o_;
  ReadState* st_;
  QString path_;
};

}  // namespace vintor::journal
