// Command-line front end of the test host:
//   ofxhost describe <bundle>
//   ofxhost render <bundle> <width> <height> [--gpu] [--time t] [--set name=value]... [--out file.ppm]
#include <testhost/host.h>

#include <ofx/names.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Bad usage exits with 2, unlike the 1 used for plug-in failures.
int usage() {
    std::cerr << "usage: ofxhost describe <bundle>\n"
                 "       ofxhost render <bundle> <width> <height> [--gpu] [--time t] [--set name=value]..."
                 " [--out file.ppm]\n";
    return 2;
}

// Errors go to stderr and messages to stdout; the given status is passed through as the exit code.
int report(const zvhost::Host& host, int status) {
    for (const std::string& e : host.errors()) std::cerr << "host error: " << e << "\n";
    for (const zvhost::Message& m : host.messages()) std::cout << "message " << m.type << ": " << m.text << "\n";
    return status;
}

bool loadAndDescribe(zvhost::Host& host, const std::string& bundle, const std::string& context) {
    std::string error;
    if (!host.load(bundle, error)) {
        std::cerr << error << "\n";
        return false;
    }
    // Short-circuit evaluation runs describeInContext only after describe returns OK.
    return host.describe() == kOfxStatOK && host.describeInContext(context) == kOfxStatOK;
}

int describe(const std::string& bundle) {
    zvhost::Host host;
    // Always describes the plug-in in the filter context.
    if (!loadAndDescribe(host, bundle, kOfxImageEffectContextFilter)) return report(host, 1);
    const OfxPlugin& p = host.plugin();
    std::cout << p.pluginIdentifier << " " << p.pluginVersionMajor << "." << p.pluginVersionMinor << "\n";
    const zvhost::PropView d = host.effectDescriptor();
    std::cout << "label: " << d.str(kOfxPropLabel) << "\ngrouping: " << d.str(kOfxImageEffectPluginPropGrouping)
              << "\ndescription: " << d.str(kOfxPropPluginDescription) << "\ncontexts:";
    for (const std::string& c : d.strings(kOfxImageEffectPropSupportedContexts)) std::cout << " " << c;
    std::cout << "\n";
    for (const std::string& name : host.paramNames(kOfxImageEffectContextFilter)) {
        const zvhost::PropView pd = host.paramDescriptor(kOfxImageEffectContextFilter, name);
        std::cout << "param " << name << " " << pd.str(kOfxParamPropType) << " \"" << pd.str(kOfxPropLabel) << "\""
                  << (pd.integer(kOfxParamPropSecret) ? " secret" : "") << "\n";
    }
    return report(host, 0);
}

// The parameter's type decides the conversion: doubles use atof, string and string-choice values
// stay text, and every other type uses atoi. For example, "gain=1.5" on an integer parameter sets
// 1. Returns false only when there is no '='.
bool setParam(zvhost::Host& host, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = assignment.substr(0, eq);
    const std::string text = assignment.substr(eq + 1);
    const std::string type = host.paramProperties(name).str(kOfxParamPropType);
    if (type == kOfxParamTypeDouble) host.setValueAsUser(name, std::atof(text.c_str()));
    else if (type == kOfxParamTypeString || type == kOfxParamTypeStrChoice) host.setValueAsUser(name, text);
    else host.setValueAsUser(name, std::atoi(text.c_str()));
    return true;
}

void writePpm(const zvhost::HostImage& image, const std::string& path) {
    const int w = image.bounds.x2 - image.bounds.x1;
    const int h = image.bounds.y2 - image.bounds.y1;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    // Rows are written from the highest y first, so row y2-1 becomes the top of the file. Each
    // value is clamped to [0,1], scaled and rounded, so 0.5 becomes 128 (127.5+0.5). Only the
    // first three channels are written.
    for (int y = image.bounds.y2 - 1; y >= image.bounds.y1; --y)
        for (int x = image.bounds.x1; x < image.bounds.x2; ++x)
            for (int c = 0; c < 3; ++c)
                out.put(static_cast<char>(std::clamp(image.pixel(x, y)[c], 0.0f, 1.0f) * 255.0f + 0.5f));
}

int render(int argc, char** argv) {
    const std::string bundle = argv[2];
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    // atoi gives 0 for text that is not a number, and this test catches it.
    if (w <= 0 || h <= 0) return usage();
    zvhost::Host host;
    if (!loadAndDescribe(host, bundle, kOfxImageEffectContextFilter) ||
        host.createInstance(kOfxImageEffectContextFilter) != kOfxStatOK)
        return report(host, 1);
    bool gpu = false;
    double time = 0;
    std::string out;
    // Options start at argv[5] and are applied after createInstance. An option missing its value,
    // or a --set without '=', ends in usage.
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--gpu") gpu = true;
        else if (a == "--time" && i + 1 < argc) time = std::atof(argv[++i]);
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--set" && i + 1 < argc && setParam(host, argv[i + 1])) ++i;
        else return usage();
    }
    zvhost::HostImage source = zvhost::HostImage::make({0, 0, w, h});
    // The source image is a gradient: red is x/w, green is y/h, blue is 0.5 and alpha is 1. For
    // example, w=4 and x=2 give red 0.5.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = source.pixel(x, y);
            p[0] = float(x) / float(w);
            p[1] = float(y) / float(h);
            p[2] = 0.5f;
            p[3] = 1.0f;
        }
    host.setSourceImage(source);
    host.setOutputImage(zvhost::HostImage::make({0, 0, w, h}));
    const zvhost::RenderResult r =
        host.render(time, {0, 0, w, h}, gpu ? zvhost::Gpu::Metal : zvhost::Gpu::None);
    std::cout << "render status " << r.status << (r.fellBackToCpu ? " (after GPU failure, on the CPU)" : "") << "\n";
    // The file is written only when --out was given and the render succeeded.
    if (!out.empty() && r.status == kOfxStatOK) writePpm(host.outputImage(), out);
    return report(host, r.status == kOfxStatOK ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    // describe needs exactly three arguments and render at least five; anything else prints usage.
    if (argc == 3 && std::string(argv[1]) == "describe") return describe(argv[2]);
    if (argc >= 5 && std::string(argv[1]) == "render") return render(argc, argv);
    return usage();
}
