// A fatal signal leaves its report line on standard error, where the log goes, before the process
// ends: raised signals, an abort and a real memory fault, each in a child process of its own.
#include "app/crash_seam.h"

#include "support/test_main.h"

#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Fault { RaiseSegv, Abort, RaiseFpe, TouchNoAccessPage };

[[noreturn]] void make_fault(Fault fault) {
    switch (fault) {
        case Fault::RaiseSegv: ::raise(SIGSEGV); break;
        case Fault::Abort: std::abort();
        case Fault::RaiseFpe: ::raise(SIGFPE); break;
        case Fault::TouchNoAccessPage: {
            // A page that may not be touched: the write faults without any undefined behaviour
            // that the sanitizers would report first.
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
            break;
        }
    }
    ::_exit(3);  // the fault did not end the process
}

struct ChildEnd {
    QByteArray output;
    int status = 0;
};

ChildEnd run_faulting_child(Fault fault, bool install) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // The test runner's own crash handlers go: the child is the application, whose
        // handlers before the report are the defaults.
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(sig, SIG_DFL);
        if (install) {
            velmor::app::install_fatal_signal_report();
            velmor::app::install_fatal_signal_report();  // a second install changes nothing
        }
        make_fault(fault);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) end.output.append(buffer, n);
    ::close(fds[0]);
    ::waitpid(pid, &end.status, 0);
    return end;
}

}  // namespace

class TestCrashSeam : public QObject {
    Q_OBJECT
private slots:
    void fatal_signal_leaves_its_line_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("raised SIGSEGV") << int(Fault::RaiseSegv) << QByteArray("VelmorApp: fatal signal 11 (SIGSEGV): the application ends");
        QTest::newRow("abort") << int(Fault::Abort) << QByteArray("VelmorApp: fatal signal 6 (SIGABRT): the application ends");
        QTest::newRow("raised SIGFPE") << int(Fault::RaiseFpe) << QByteArray("VelmorApp: fatal signal 8 (SIGFPE): the application ends");
        QTest::newRow("memory fault") << int(Fault::TouchNoAccessPage) << QByteArray("VelmorApp: fatal signal 11 (SIGSEGV): the application ends");
    }
    void fatal_signal_leaves_its_line() {
        QFETCH(int, fault);
        QFETCH(QByteArray, line);
        const ChildEnd end = run_faulting_child(Fault(fault), true);
        QVERIFY2(end.output.contains(line + '\n'), end.output.constData());
        // The process still ends: by the signal itself, or by the report of a sanitizer that
        // handled it before (which exits with a failure).
        QVERIFY2(WIFSIGNALED(end.status) || (WIFEXITED(end.status) && WEXITSTATUS(end.status) != 0 &&
                                             WEXITSTATUS(end.status) != 3),
                 qPrintable(QString::number(end.status)));
        if (WIFSIGNALED(end.status)) QCOMPARE(WTERMSIG(end.status), line.contains("SIGABRT") ? SIGABRT : line.contains("SIGFPE") ? SIGFPE : SIGSEGV);
    }

    void without_the_report_nothing_is_written() {
        const ChildEnd end = run_faulting_child(Fault::RaiseSegv, false);
        QVERIFY2(!end.output.contains("VelmorApp: fatal signal"), end.output.constData());
    }
};

VELMOR_TEST_GUILESS_MAIN(TestCrashSeam)
#include "tst_crash_seam.moc"
