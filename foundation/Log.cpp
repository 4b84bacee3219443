/*
 * Formats a log line on the stack and hands it to the calling thread's sink when one is set,
 * otherwise to the process-wide sink, which defaults to writing level 1 and above to stderr.
 */
#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>

namespace {

void DefaultSink(void*, u32 level, const char* category, const char* text)
{
    if (level >= 1) fprintf(stderr, "[%s] %s", category, text);
}

LogSink gSink = DefaultSink;
void* gSinkContext = nullptr;
thread_local LogSink tThreadSink;
thread_local void* tThreadSinkContext;

}  // namespace

void LogMessage(u32 level, const char* category, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting error sends an empty line rather than unset buffer bytes.
    if (n < 0) buffer[0] = 0;
    if (tThreadSink)
        tThreadSink(tThreadSinkContext, level, category ? category : "", buffer);
    else
        gSink(gSinkContext, level, category ? category : "", buffer);
}

LogSink SetLogSink(LogSink sink, void* context, void** previousContext)
{
    LogSink previous = gSink;
    if (previousContext) *previousContext = gSinkContext;
    gSink = sink ? sink : DefaultSink;
    // Restoring the default also clears the context, since DefaultSink ignores it.
    gSinkContext = sink ? context : nullptr;
    return previous;
}

void SetThreadLogSink(LogSink sink, void* context)
{
    tThreadSink = sink;
    tThreadSinkContext = sink ? context : nullptr;
}
