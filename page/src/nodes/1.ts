export { default as component } from '../views/ErrorView.svelte';
