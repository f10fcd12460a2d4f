#pragma once
// Test knob of the stand-in: the requests one server answered, noted as "<METHOD> <path>" (the
// path without its query) in arrival order, while recording is on for that server.
#include <QByteArray>
#include <QList>

namespace standin {

class Api;
struct Request;

namespace requestlog {
void setRecording(const Api &api, bool on);
// What was noted since recording began (or was last cleared).
QList<QByteArray> recorded(const Api &api);
void clear(const Api &api);
// Called for every request the server dispatches; safe from any thread.
void note(const Api &api, const Request &request);
} // namespace requestlog

} // namespace standin
