# zel_inspect, installation and packaging.
