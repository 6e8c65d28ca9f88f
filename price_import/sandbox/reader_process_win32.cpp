// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <atomic>
#include <cstdio>

#include "base/program_path.h"
#include "base/utf8_path.h"
#include "price_import/sandbox/reader_process.h"
#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

constexpr DWORD kSilenceLimitMs = 30'000;  // no byte from the reader for this long: it hangs
constexpr DWORD kWatchEveryMs = 100;
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
// The exit status the job gives a child it ends at its CPU-time limit, and
// the one this side gives a child it stops.
constexpr DWORD kOutOfTime = ERROR_NOT_ENOUGH_QUOTA;
constexpr DWORD kStopped = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::vector<std::string> g_arguments;

// One argument as CommandLineToArgvW reads it back: quoted, its quotes and
// the backslashes before them escaped.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring Wide(const std::string& utf8) { return base::Utf8Path(utf8).wstring(); }

// A pipe of our own: its reading end overlapped (watched with a timeout),
// its writing end inheritable, for the child's standard output.
// A process ID is reused (under Wine every program may have the same one),
// so a name already taken is passed over for the next.
bool MakePipe(HANDLE& reading, HANDLE& writing) {
  static std::atomic<unsigned> made{0};
  constexpr int kNamesTried = 16;
  std::wstring name;
  reading = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kNamesTried && reading == INVALID_HANDLE_VALUE; ++i) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    name = L"\\\\.\\pipe\\corvanta-import-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(made++) + L"-" + std::to_wstring(now.QuadPart);
    reading = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, kReadBytes, 0, nullptr);
  }
  if (reading == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  writing = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writing == INVALID_HANDLE_VALUE) {
    ::CloseHandle(reading);
    return false;
  }
  return true;
}

}  // namespace

struct ReaderProcess::Child {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE read_done = nullptr;  // the overlapped read's event
  OVERLAPPED read{};
  bool reading = false;  // a read is under way
  std::string buffer;    // what it reads into
};

void SetImportArguments(std::vector<std::string> arguments) { g_arguments = std::move(arguments); }

void FrameWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    DWORD wrote = 0;
    if (::WriteFile(reinterpret_cast<HANDLE>(out_), buffer_.data() + done,
                    static_cast<DWORD>(buffer_.size() - done), &wrote, nullptr) == 0 ||
        wrote == 0) {
      ::ExitProcess(3);
    }
    done += wrote;
  }
  buffer_.clear();
}

ReaderProcess::ReaderProcess(std::string what, const ReaderLimits& limits,
                             const ReadFunction& /*read*/)
    : what_(std::move(what)),
      limits_(limits),
      child_(std::make_unique<Child>()),
      frames_(limits.max_text_bytes, [this](std::string& buffer) { Fill(buffer); }) {
  const auto cannot_start = [this] {
    const DWORD error = ::GetLastError();
    Stop();
    throw SourceError("cannot start the reader for " + what_ + " (Windows error " +
                      std::to_string(error) + ")");
  };
  HANDLE writing = INVALID_HANDLE_VALUE;
  if (!MakePipe(child_->pipe, writing)) cannot_start();
  child_->read_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The limits hold in the job, and the job's last handle closing (this
  // process ending, however) ends the child.
  child_->job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  job.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  job.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
      static_cast<LONGLONG>(limits.cpu_seconds) * 10'000'000;
  job.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  if (child_->read_done == nullptr || child_->job == nullptr ||
      ::SetInformationJobObject(child_->job, JobObjectExtendedLimitInformation, &job, sizeof job) ==
          0) {
    ::CloseHandle(writing);
    cannot_start();
  }
  // The libraries' warnings about a damaged file are not for the user.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE null =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  const std::wstring program = base::ProgramFile().wstring();
  std::wstring command = Quoted(program) + L" " + Quoted(Wide(std::string(kReaderChildArgument)));
  for (const std::string& argument : g_arguments) command += L" " + Quoted(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = writing;
  startup.hStdError = null;
  PROCESS_INFORMATION started{};
  const auto create = [&] {
    return ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                            &started);
  };
  // Once more after a moment: a start refused while the system is busy
  // (seen under Wine) is not the file's fault.
  BOOL made = create();
  if (made == 0) {
    ::Sleep(200);
    made = create();
  }
  ::CloseHandle(writing);
  if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
  if (made == 0) cannot_start();
  child_->process = started.hProcess;
  if (::AssignProcessToJobObject(child_->job, started.hProcess) == 0) {
    ::TerminateProcess(started.hProcess, kStopped);
    ::CloseHandle(started.hThread);
    cannot_start();
  }
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
}

ReaderProcess::~ReaderProcess() { Stop(); }

int ReaderProcess::Stop(bool kill) {
  Child& child = *child_;
  if (child.pipe != INVALID_HANDLE_VALUE) {
    if (child.reading) {
      ::CancelIoEx(child.pipe, &child.read);
      DWORD ignored = 0;
      ::GetOverlappedResult(child.pipe, &child.read, &ignored, TRUE);
      child.reading = false;
    }
    ::CloseHandle(child.pipe);
    child.pipe = INVALID_HANDLE_VALUE;
  }
  if (child.read_done != nullptr) {
    ::CloseHandle(child.read_done);
    child.read_done = nullptr;
  }
  if (child.process != nullptr) {
    if (kill && ::TerminateProcess(child.process, kStopped) != 0) stopped_ = true;
    ::WaitForSingleObject(child.process, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.process, &status);
    ::CloseHandle(child.process);
    child.process = nullptr;
    status_ = static_cast<int>(status);
  }
  if (child.job != nullptr) {
    ::CloseHandle(child.job);
    child.job = nullptr;
  }
  return status_;
}

void ReaderProcess::Fail(int status) {
  std::string why = "it is damaged or not " + what_;
  const auto code = static_cast<DWORD>(status);
  // The child's own endings: done, an error it sent, a pipe it could not
  // write; the limits' and a crash's codes. Anything else ended it from
  // outside (the Task Manager, the system short of memory).
  const bool its_own = code == 0 || code == 2 || code == 3 || code == kOutOfTime ||
                       (code == kStopped && stopped_) || code >= 0xC0000000U;
  if (!its_own) StoppedBySystem();
  if (code == kOutOfTime || code == kStopped) {
    why += " (the reader ran out of time)";
  } else if (code >= 0xC0000000U) {
    char text[64];
    std::snprintf(text, sizeof text, " (the reader stopped: exception 0x%08lX)",
                  static_cast<unsigned long>(code));
    why += text;
  }
  throw SourceError("cannot read this file: " + why);
}

// Reads what the child has written, up to a buffer's worth, watching it:
// silent for too long, it hangs; past the memory limit, it is stopped (the
// job's limit is the first guard; this one holds wherever jobs' limits are
// not kept, as under Wine).
void ReaderProcess::Fill(std::string& buffer) {
  Child& child = *child_;
  DWORD silent_ms = 0;
  while (true) {
    if (!child.reading) {
      child.buffer.resize(kReadBytes);
      child.read = OVERLAPPED{};
      child.read.hEvent = child.read_done;
      ::ResetEvent(child.read_done);
      if (::ReadFile(child.pipe, child.buffer.data(), static_cast<DWORD>(child.buffer.size()),
                     nullptr, &child.read) == 0 &&
          ::GetLastError() != ERROR_IO_PENDING) {
        Fail(Stop(false));  // the child died mid-way (ERROR_BROKEN_PIPE)
      }
      child.reading = true;
    }
    const DWORD waited = ::WaitForSingleObject(child.read_done, kWatchEveryMs);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_watch_ >= std::chrono::milliseconds(kWatchEveryMs)) {
      last_watch_ = now;
      PROCESS_MEMORY_COUNTERS memory{};
      if (::GetProcessMemoryInfo(child.process, &memory, sizeof memory) != 0 &&
          std::max(memory.WorkingSetSize, memory.PagefileUsage) > limits_.memory_bytes) {
        Stop();
        throw SourceError("cannot read this file: it is damaged or not " + what_ +
                          " (the reader needed too much memory)");
      }
    }
    if (waited == WAIT_TIMEOUT) {
      silent_ms += kWatchEveryMs;
      if (silent_ms >= kSilenceLimitMs) Fail(Stop());  // silent for too long: it hangs
      continue;
    }
    child.reading = false;
    DWORD got = 0;
    if (::GetOverlappedResult(child.pipe, &child.read, &got, FALSE) == 0 || got == 0) {
      Fail(Stop(false));  // the child died mid-way
    }
    child.buffer.resize(got);
    buffer.swap(child.buffer);
    return;
  }
}

}  // namespace price_list
