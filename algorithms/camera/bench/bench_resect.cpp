// Camera resection on 100 and 1000 markers of a known camera, exact or with
// 0.05 px of noise: the Tsai-type and the linear method without refinement, and the
// refinement alone, each beside a peer on the same markers when OpenCV's
// calibration module is there (pose with known intrinsics; a calibration of
// one non-coplanar view from an intrinsic guess). Counters: rms_px, ours, and
// peer_rms_px, the peer's root-mean-square reprojection error in pixels;
// ratio, our time over the peer's.
#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/camera/resect.h"

#include "../../tests/camera_scene.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#ifdef VARNOK_HAVE_OPENCV_CALIB3D
#include <opencv2/calib3d.hpp>
#endif

namespace {

using camera_test::camera_scene;

// The markers of the benchmark's arguments: their count and the standard
// deviation of the noise added to the pixel positions, in thousandths of a pixel.
camera_scene noisy_scene(const benchmark::State &state) {
    const int markers = int(state.range(0));
    camera_scene s(markers <= 100 ? 20 : 50, markers <= 100 ? 5 : 20);
    if (state.range(1) == 0)
        return s;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 1e-3 * double(state.range(1)));
    for (int i = 0; i < s.size(); ++i) {
        s.x[i] += noise(rng);
        s.y[i] += noise(rng);
    }
    return s;
}

#ifdef VARNOK_HAVE_OPENCV_CALIB3D
// The scene for the peer: the same points, the camera matrix in pixels and the
// resection's distortion 1 / (1 + d0 r^2 + d1 r^4) as its polynomial series.
struct opencv_view {
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
    cv::Mat K, dist;

    explicit opencv_view(const camera_scene &s) {
        for (int i = 0; i < s.size(); ++i) {
            object.emplace_back(s.X[i], s.Y[i], s.Z[i]);
            image.emplace_back(s.x[i], s.y[i]);
        }
        const double f = s.camera.focus;
        K = (cv::Mat_<double>(3, 3) << f / s.camera.dx, 0, s.camera.cx, 0, f / s.camera.dy,
             s.camera.cy, 0, 0, 1);
        const double d0 = s.truth.distortion[0], d1 = s.truth.distortion[1];
        const double f2 = f * f;
        dist = (cv::Mat_<double>(1, 5) << -d0 * f2, (d0 * d0 - d1) * f2 * f2, 0, 0,
                (2 * d0 * d1 - d0 * d0 * d0) * f2 * f2 * f2);
    }

    double rms(const cv::Mat &rvec, const cv::Mat &tvec, const cv::Mat &k, const cv::Mat &d) const {
        std::vector<cv::Point2d> projected;
        cv::projectPoints(object, rvec, tvec, k, d, projected);
        double sum = 0;
        for (std::size_t i = 0; i < image.size(); ++i) {
            const cv::Point2d e = projected[i] - image[i];
            sum += e.x * e.x + e.y * e.y;
        }
        return std::sqrt(sum / double(image.size()));
    }

    double solve_pnp() const {
        cv::Mat rvec, tvec;
        cv::solvePnP(object, image, K, dist, rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
        return rms(rvec, tvec, K, dist);
    }

    // Single-precision points: the only ones the calibration takes.
    double calibrate() const {
        std::vector<std::vector<cv::Point3f>> objects(1);
        std::vector<std::vector<cv::Point2f>> images(1);
        for (std::size_t i = 0; i < image.size(); ++i) {
            objects[0].emplace_back(object[i]);
            images[0].emplace_back(image[i]);
        }
        cv::Mat k = K.clone(), d = cv::Mat::zeros(1, 5, CV_64F);
        std::vector<cv::Mat> rvecs, tvecs;
        cv::calibrateCamera(objects, images, cv::Size(2048, 1536), k, d, rvecs, tvecs,
                            cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_ZERO_TANGENT_DIST |
                                cv::CALIB_FIX_K3);
        return rms(rvecs[0], tvecs[0], k, d);
    }
};
#endif

enum class peer { pose, calibration };

// Ours in the benchmark loop; the peer on the same markers when it is there.
void run(benchmark::State &state, [[maybe_unused]] const camera_scene &s,
         const std::function<void()> &ours, [[maybe_unused]] peer kind) {
#ifdef VARNOK_HAVE_OPENCV_CALIB3D
    const opencv_view view(s);
    double peer_rms = 0;
    bench::run_with_peer(
        state, ours, [&] { peer_rms = kind == peer::pose ? view.solve_pnp() : view.calibrate(); });
    state.counters["peer_rms_px"] = peer_rms;
#else
    for (auto _ : state)
        ours();
#endif
}

void BM_resect(benchmark::State &state, int method) {
    const camera_scene s = noisy_scene(state);
    const qor::markersArray image = s.image_markers(), model = s.model_markers();
    resect_camera rows;
    run(
        state, s, [&] { resect(image, model, s.camera, method, false, rows, false, "bench"); },
        peer::pose);
    state.counters["rms_px"] = s.rms_error(rows);
}

void BM_refine_calibration(benchmark::State &state) {
    const camera_scene s = noisy_scene(state);
    resect_camera start, rows;
    resect(s.image_markers(), s.model_markers(), s.camera, 0, false, start, false, "bench");
    run(
        state, s,
        [&] {
            rows = start;
            refine_calibration(s.X, s.Y, s.Z, s.x, s.y, s.size(), s.camera, rows);
        },
        peer::calibration);
    state.counters["rms_px"] = s.rms_error(rows);
    state.counters["start_rms_px"] = s.rms_error(start);
}

void sizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"markers", "noise_mpx"});
    for (int markers : {100, 1000})
        for (int noise : {0, 50})
            b->Args({markers, noise});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_resect, tsai, 0)->Apply(sizes);
BENCHMARK_CAPTURE(BM_resect, linear, 1)->Apply(sizes);
BENCHMARK(BM_refine_calibration)->Apply(sizes)->Iterations(1);

} // namespace
