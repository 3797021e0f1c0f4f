// Shows that module scripts load from the asset origin.
const status = document.querySelector("[data-status]");
if (status) {
  status.textContent = "Страница загружена";
}
document.documentElement.dataset.ready = "true";
