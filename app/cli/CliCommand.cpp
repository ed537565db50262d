// The shared part of every subcommand: the registry, the option parser, the strict number
// readers, and the messages and JSON printed.
#include "app/cli/CliCommand.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <cstdio>

#include "measurement/RawRecording.h"

namespace vintor::cli {

// A function-local static, so Registrar objects in other source files can add to it during static
// initialisation whatever order those files are initialised in.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

// Flags are stored as "1", so Value on a given flag returns "1" and on an absent name returns
// `fallback`.
QString ParsedArgs::Value(const QString& name, const QString& fallback) const {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

// Stops at the first bad word and returns what was parsed up to then, with `error` set. A name
// listed both as a flag and as a value option counts as a flag, and a repeated option keeps its
// last value.
ParsedArgs ParseArgs(const QStringList& args, const QStringList& valueOptions,
                     const QStringList& flags) {
  ParsedArgs out;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a.startsWith(QLatin1String("--"))) {
      const QString name = a.mid(2);
      if (flags.contains(name)) {
        out.options[name] = QStringLiteral("1");
      } else if (valueOptions.contains(name)) {
        // "--dir" as the last word has no value to take, so it is an error rather than an empty
        // value.
        if (i + 1 >= args.size()) {
          out.error = QStringLiteral("option --%1 needs a value").arg(name);
          return out;
        }
        // The next word is taken whatever it is, so "--dir --force" sets dir to "--force".
        out.options[name] = args[++i];
      } else {
        out.error = QStringLiteral("unknown option %1").arg(a);
        return out;
      }
    } else {
      // Only a leading "--" marks an option; "-5" or "-x" is positional.
      out.positional << a;
    }
  }
  return out;
}

// The C locale reads "1.5" the same under any system locale; a non-finite result, from overflow or
// otherwise, is refused like text that does not parse.
std::optional<double> ToDouble(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A value that does not fit in long long fails the conversion and gives nullopt.
std::optional<long long> ToInt(const QString& text) {
  bool ok = false;
  const long long v = QLocale::c().toLongLong(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return v;
}

int UsageError(const QString& message) {
  std::fprintf(stderr, "vintor-cli: %s\n", message.toLocal8Bit().constData());
  return kExitUsage;
}

// Unlike UsageError, this flushes stderr before the exit code is returned.
int Failure(const QString& message) {
  std::fprintf(stderr, "vintor-cli: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  return kExitFailed;
}

ResultError::ResultError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Depth first, returning the path of the first non-finite number. QJsonObject iterates keys in
// sorted order, so with {"b":[1,inf],"a":2} the result is "b[1]". A top-level key gets no leading
// dot because `name` starts empty.
QString NonFinite(const QJsonValue& value, const QString& name) {
  if (value.isDouble()) return std::isfinite(value.toDouble()) ? QString() : name;
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      const QString inner =
          NonFinite(it.value(), name.isEmpty() ? it.key() : name + '.' + it.key());
      if (!inner.isEmpty()) return inner;
    }
  }
  if (value.isArray()) {
    const QJsonArray a = value.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) {
      const QString inner = NonFinite(a[i], QStringLiteral("%1[%2]").arg(name).arg(i));
      if (!inner.isEmpty()) return inner;
    }
  }
  return QString();
}

}  // namespace

QString NonFiniteMember(const QJsonObject& object) { return NonFinite(object, QString()); }

// The check runs before anything is written, so a bad result prints nothing to stdout. RunCommand
// turns the throw into exit code 1.
void PrintJson(const QJsonObject& object) {
  if (const QString bad = NonFiniteMember(object); !bad.isEmpty())
    throw ResultError(QStringLiteral("the result %1 is not a finite number").arg(bad));
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// `args` must hold at least the command name, since takeFirst needs an element. The first
// registered command with that name runs.
int RunCommand(QStringList args) {
  const QString name = args.takeFirst();
  for (const Command& c : Registry()) {
    if (c.name != name) continue;
    try {
      return c.run(args);
    } catch (const ResultError& e) {
      // ResultError and WriteError both end as kExitFailed. Any other std::exception counts as a
      // bad argument and gives kExitUsage. Exceptions not derived from std::exception are not
      // caught here.
      return Failure(QString::fromUtf8(e.what()));
    } catch (const WriteError& e) {
      // Good arguments, a file that could not be written: the job failed.
      return Failure(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      return UsageError(QString::fromUtf8(e.what()));
    }
  }
  return UsageError(QStringLiteral("unknown command %1").arg(name));
}

}  // namespace vintor::cli
