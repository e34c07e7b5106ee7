// Interfaces of the host services and their Linux stand-ins live in this layer.
