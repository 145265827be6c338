// What the open editor costs: the real TarvoEditor on a real TarvoProcessor in a real window on
// an X display (a private Xvfb when DISPLAY is unset), with music flowing through the processor
// from an audio thread at real-time pace, or with the transport stopped and everything settled.
// Reports the CPU time of the message thread (where every frame is stepped, painted and blitted)
// per second of wall time, and the window's frames per second.
//
//   halvex_editor_cost [--seconds S] [--settle S] [--scales 1,2] [--cases music,still]
//
// One line per case: "case scale cpu_percent frames_per_second painted_megapixels_per_second".

#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/BandSignal.h"
#include "tests/support/TestDisplay.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp): dispatches one event or message,
// waiting for one when `returnIfNoPendingMessages` is false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float gainDb = 6.0f;
constexpr float ceilingDb = -1.0f;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void setPlainValue (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The host's top-level window, opaque like the VST3 wrapper's. Counts the frames the window's
    peer paints (each one reaches paintOverChildren once, whatever it covers) and the device pixels
    they span. */
class CountingWindow : public juce::Component
{
public:
    explicit CountingWindow (juce::Component& view)
    {
        setOpaque (true);
        setBounds (50, 50, view.getWidth(), view.getHeight());
        addAndMakeVisible (view);
        addToDesktop (0);
        setVisible (true);
    }

    ~CountingWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void paintOverChildren (juce::Graphics& g) override
    {
        ++frames;
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto clip = g.getClipBounds();
        pixels += (double) clip.getWidth() * clip.getHeight() * scale * scale;
    }

    std::int64_t frames = 0;
    double pixels = 0.0; ///< device pixels of the painted areas' bounds
};

/** A host's audio thread: blocks of the band at +6 dB into -1 dBTP, at real-time pace. */
class AudioThread
{
public:
    explicit AudioThread (tarvo::TarvoProcessor& p) : processor (p) {}
    ~AudioThread() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto deadline = std::chrono::steady_clock::now();
        while (running)
        {
            band.fill (buffer);
            processor.processBlock (buffer, midi);
            deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (deadline);
        }
    }

    tarvo::TarvoProcessor& processor;
    halvex::test::Band band { sampleRate };
    std::atomic<bool> running { false };
    std::thread thread;
};

struct Result
{
    double cpuPercent = 0.0, framesPerSecond = 0.0, megapixelsPerSecond = 0.0;
};

// The message loop as an application's (or a host's) runs it: blocked in poll until an event or
// a timer's message arrives. (runDispatchLoopUntil polls every millisecond and would cost more
// than an idle editor.) The window's frame timer wakes it at least every frame.
void pumpMessages (double seconds)
{
    const auto end = wallSeconds() + seconds;
    while (wallSeconds() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

Result measure (bool music, float scale, double seconds, double settleSeconds)
{
    tarvo::TarvoProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    setPlainValue (processor.parameters, "gain", gainDb);
    setPlainValue (processor.parameters, "ceiling", ceilingDb);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (auto* varnelEditor = dynamic_cast<varnel::VarnelEditor*> (editor.get()))
        varnelEditor->setInterfaceScale (scale);

    AudioThread audio (processor);
    Result result;
    {
        CountingWindow window (*editor);
        audio.start();
        if (music)
        {
            pumpMessages (settleSeconds);
        }
        else
        {
            // The transport stops after a little music; the display settles (holds fall, the
            // history stops moving) before the measurement.
            pumpMessages (2.0);
            audio.stop();
            pumpMessages (settleSeconds);
        }

        const auto frames0 = window.frames;
        const auto pixels0 = window.pixels;
        const auto cpu0 = threadCpuSeconds();
        const auto wall0 = wallSeconds();
        pumpMessages (seconds);
        const auto wall = wallSeconds() - wall0;
        const auto cpu = threadCpuSeconds() - cpu0;

        result.cpuPercent = 100.0 * cpu / wall;
        result.framesPerSecond = (double) (window.frames - frames0) / wall;
        result.megapixelsPerSecond = (window.pixels - pixels0) * 1.0e-6 / wall;
        audio.stop();
    }
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return result;
}

std::vector<std::string> splitList (const char* text)
{
    std::vector<std::string> items;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
        if (token.isNotEmpty())
            items.push_back (token.toStdString());
    return items;
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0, settleSeconds = 3.0;
    std::vector<std::string> scales { "1", "2" }, cases { "music", "still" };
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--settle") == 0)
            settleSeconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--scales") == 0)
            scales = splitList (argv[i + 1]);
        else if (std::strcmp (argv[i], "--cases") == 0)
            cases = splitList (argv[i + 1]);
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--settle S] [--scales 1,2] [--cases music,still]\n",
                          argv[0]);
            return 2;
        }
    }

    halvex::test::useTemporaryHome();
    halvex::test::ensureDisplay();
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("case   scale  cpu_%%  frames/s  Mpx/s\n");
    for (const auto& c : cases)
        for (const auto& s : scales)
        {
            const auto r = measure (c == "music", std::stof (s), seconds, settleSeconds);
            std::printf ("%-6s %5s  %5.2f  %8.1f  %5.1f\n", c.c_str(), s.c_str(), r.cpuPercent, r.framesPerSecond,
                         r.megapixelsPerSecond);
            std::fflush (stdout);
        }
    return 0;
}
