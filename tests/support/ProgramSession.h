#pragma once

// A program that runs beside the test and answers requests line by line: its standard input and output
// are pipes to the test, its standard error is the test's own (so what it complains about shows in the
// test's log) unless it answers there too.
#include <juce_core/juce_core.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class ProgramSession
{
public:
    enum class Errors
    {
        toTheTestsLog,
        withTheAnswers
    };

    explicit ProgramSession (const juce::StringArray& command, Errors errors = Errors::toTheTestsLog)
    {
        // A program that ended before reading a request must not end the test with SIGPIPE.
        std::signal (SIGPIPE, SIG_IGN);

        int toChild[2], fromChild[2];
        if (pipe2 (toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2 (fromChild, O_CLOEXEC) != 0)
        {
            close (toChild[0]);
            close (toChild[1]);
            return;
        }

        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back (word.toStdString());
        std::vector<char*> arguments;
        for (auto& word : words)
            arguments.push_back (word.data());
        arguments.push_back (nullptr);

        child = fork();
        if (child == 0)
        {
            dup2 (toChild[0], STDIN_FILENO);
            dup2 (fromChild[1], STDOUT_FILENO);
            if (errors == Errors::withTheAnswers)
                dup2 (fromChild[1], STDERR_FILENO);
            execvp (arguments[0], arguments.data());
            _exit (127);
        }

        close (toChild[0]);
        close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
        if (child < 0)
            closeInput();
    }

    ~ProgramSession() { finish (10000); }

    ProgramSession (const ProgramSession&) = delete;
    ProgramSession& operator= (const ProgramSession&) = delete;

    bool started() const { return child > 0; }

    // The program's process (for reading what /proc shows of it), while it runs.
    pid_t processId() const { return child; }

    bool writeLine (const juce::String& line)
    {
        const auto text = (line + "\n").toStdString();
        return input >= 0 && write (input, text.data(), text.size()) == (ssize_t) text.size();
    }

    // The next line the program prints, or nothing if it printed none within the time limit or ended.
    std::optional<juce::String> readLine (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            if (const auto end = pending.find ('\n'); end != std::string::npos)
            {
                const auto line = juce::String::fromUTF8 (pending.data(), (int) end);
                pending.erase (0, end + 1);
                return line;
            }

            const auto now = juce::Time::getMillisecondCounter();
            if (output < 0 || now >= deadline)
                return std::nullopt;

            pollfd ready{output, POLLIN, 0};
            if (poll (&ready, 1, (int) (deadline - now)) <= 0)
                continue;

            char chunk[4096];
            const auto got = read (output, chunk, sizeof (chunk));
            if (got <= 0)
            {
                close (output);
                output = -1;
            }
            else
                pending.append (chunk, (size_t) got);
        }
    }

    // Asks the program to end as a service manager does (SIGTERM: a server then takes down what it set
    // up), then waits for it as finish does.
    int terminate (int timeoutMs)
    {
        if (child > 0)
            kill (child, SIGTERM);
        return finish (timeoutMs);
    }

    // Closes the program's input (its cue to end), waits for it to end and returns its exit code; one
    // still running at the limit is killed and reported as -1.
    int finish (int timeoutMs)
    {
        closeInput();
        if (child > 0)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            int status = 0;
            while (waitpid (child, &status, WNOHANG) == 0)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    kill (child, SIGKILL);
                    waitpid (child, &status, 0);
                    status = -1;
                    break;
                }
                juce::Thread::sleep (20);
            }
            exitCode = status == -1 || !WIFEXITED (status) ? -1 : WEXITSTATUS (status);
            child = -1;
        }
        if (output >= 0)
        {
            close (output);
            output = -1;
        }
        return exitCode;
    }

private:
    void closeInput()
    {
        if (input >= 0)
            close (input);
        input = -1;
    }

    pid_t child = -1;
    int input = -1, output = -1;
    int exitCode = -1;
    std::string pending;
};
